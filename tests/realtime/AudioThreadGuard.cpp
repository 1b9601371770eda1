/*
 * Counts, for the current thread only, heap calls and blocking lock or wait calls by replacing the
 * C allocator and several pthread and semaphore entry points in this binary. Each replacement
 * bumps a thread-local counter when the thread is armed, then forwards to glibc's `__libc_*`
 * allocator or to the next definition found through `dlsym(RTLD_NEXT)`. A `Guard` zeroes the
 * counters and arms the thread on construction, and disarms it on destruction. Guards do not nest:
 * destroying any guard disarms the thread.
 */
#include "AudioThreadGuard.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <cstddef>

extern "C"
{
void* __libc_malloc (size_t);
void __libc_free (void*);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
}

namespace
{
// Thread-local, so calls from other threads never touch this thread's counts.
thread_local bool armed = false;
thread_local audiothread::Counts counted;

// Resolved on first use: shared libraries' constructors lock before this file's
// static initialisers have run.
template <typename F>
F next (F& cached, const char* name)
{
    // A null cache triggers the lookup, so the first call on any entry point resolves it whatever
    // the initialisation order.
    if (cached == nullptr)
        cached = reinterpret_cast<F> (dlsym (RTLD_NEXT, name));
    return cached;
}

using MutexFn = int (*) (pthread_mutex_t*);
using RwFn = int (*) (pthread_rwlock_t*);
using CondFn = int (*) (pthread_cond_t*, pthread_mutex_t*);
using SemFn = int (*) (sem_t*);
MutexFn realMutexLock = nullptr;
RwFn realRdLock = nullptr, realWrLock = nullptr;
CondFn realCondWait = nullptr;
SemFn realSemWait = nullptr;

// One interposer to a line, so that the set reads as a table.
// clang-format off
void noteAllocation() { if (armed) ++counted.allocations; }
// Every call is counted, contended or not, so a lock that happens to be free still fails a test.
void noteLock() { if (armed) ++counted.locks; }
} // namespace

extern "C"
{
void* malloc (size_t n) { noteAllocation(); return __libc_malloc (n); }
void* calloc (size_t n, size_t size) { noteAllocation(); return __libc_calloc (n, size); }
void* realloc (void* p, size_t n) { noteAllocation(); return __libc_realloc (p, n); }
// Served by `__libc_memalign`, since glibc exports no separate `__libc_` entry for
// `aligned_alloc`.
void* aligned_alloc (size_t alignment, size_t n) { noteAllocation(); return __libc_memalign (alignment, n); }
void* memalign (size_t alignment, size_t n) { noteAllocation(); return __libc_memalign (alignment, n); }
int posix_memalign (void** out, size_t alignment, size_t n)
{
    noteAllocation();
    *out = __libc_memalign (alignment, n);
    // Returns zero on success and a nonzero error code when the allocation yields null, as
    // `posix_memalign` reports errors by return value.
    return *out != nullptr ? 0 : 12;
}
void free (void* p)
{
    // Freeing null is not counted, because it releases nothing.
    if (armed && p != nullptr)
        ++counted.frees;
    __libc_free (p);
}

int pthread_mutex_lock (pthread_mutex_t* m) { noteLock(); return next (realMutexLock, "pthread_mutex_lock") (m); }
int pthread_rwlock_rdlock (pthread_rwlock_t* l) { noteLock(); return next (realRdLock, "pthread_rwlock_rdlock") (l); }
int pthread_rwlock_wrlock (pthread_rwlock_t* l) { noteLock(); return next (realWrLock, "pthread_rwlock_wrlock") (l); }
// A condition wait can block, so it counts as a lock.
int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m) { noteLock(); return next (realCondWait, "pthread_cond_wait") (c, m); }
int sem_wait (sem_t* s) { noteLock(); return next (realSemWait, "sem_wait") (s); }
}
// clang-format on

namespace audiothread
{
Guard::Guard()
{
    // Zeroed before arming, so counts left from an earlier guard on this thread are discarded.
    counted = {};
    armed = true;
}

Guard::~Guard() { armed = false; }

Counts Guard::counts() const { return counted; }
} // namespace audiothread
