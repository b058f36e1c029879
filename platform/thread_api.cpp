// Windows thread calls over the standard library's threads. A thread's
// HANDLE points at its CThreadHandle; CloseHandle tells it from a file's.
#include "thread_handles.h"

#include <sched.h>

#include <chrono>
#include <mutex>
#include <new>
#include <set>
#include <thread>

namespace {

// Made by CreateThread and deleted by CloseThreadHandle. g_threads lists the ones alive, so a
// HANDLE is looked up there before it is dereferenced.
struct CThreadHandle {
    std::thread m_thread;
};

std::mutex g_lock;
std::set<CThreadHandle*> g_threads;  // under g_lock

CThreadHandle* ThreadOf(HANDLE handle)
{
    auto* candidate = static_cast<CThreadHandle*>(handle);
    std::lock_guard<std::mutex> hold(g_lock);
    return g_threads.count(candidate) != 0 ? candidate : nullptr;
}

}  // namespace

extern "C" HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                               DWORD flags, LPDWORD threadId)
{
    if (start == nullptr || flags != 0)
        return nullptr;
    auto* made = new (std::nothrow) CThreadHandle;
    if (made == nullptr)
        return nullptr;
    try {
        std::lock_guard<std::mutex> hold(g_lock);
        g_threads.insert(made);
        // What start returns is dropped: no call here reports a thread's exit code.
        made->m_thread = std::thread([start, parameter] { start(parameter); });
    } catch (...) {  // no memory, or no thread to be had
        // The guard in the try block was released as the exception left it, so taking g_lock again
        // cannot deadlock. The entry goes before the delete, so that g_threads keeps no freed
        // pointer.
        std::lock_guard<std::mutex> hold(g_lock);
        g_threads.erase(made);
        delete made;
        return nullptr;
    }
    if (threadId != nullptr)
        *threadId = 0;
    return made;
}

extern "C" DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    CThreadHandle* thread = ThreadOf(handle);
    // std::thread::join has no timeout, so a wait with any limit fails rather than blocking longer
    // than asked.
    if (thread == nullptr || milliseconds != INFINITE)
        return WAIT_FAILED;
    // A std::thread can be joined once; a second wait on the same handle finds it not joinable and
    // succeeds at once.
    if (thread->m_thread.joinable())
        thread->m_thread.join();
    return WAIT_OBJECT_0;
}

bool CloseThreadHandle(HANDLE handle)
{
    CThreadHandle* thread = ThreadOf(handle);
    if (thread == nullptr)
        return false;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_threads.erase(thread);
    }
    // Destroying a std::thread that is still joinable terminates the process, so one not yet
    // waited for is detached before the delete.
    if (thread->m_thread.joinable())
        thread->m_thread.detach();  // closing a handle does not end its thread
    delete thread;
    return true;
}

extern "C" void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

extern "C" HANDLE GetCurrentProcess(void)
{
    return reinterpret_cast<HANDLE>(intptr_t(-1));
}

extern "C" BOOL GetProcessAffinityMask(HANDLE, PDWORD_PTR processMask, PDWORD_PTR systemMask)
{
    if (processMask == nullptr || systemMask == nullptr)
        return FALSE;
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return FALSE;
    DWORD_PTR mask = 0;
    // CPUs 0 and 2 give mask 5; CPUs numbered past the mask's width are left out.
    for (unsigned i = 0; i < sizeof(DWORD_PTR) * 8; ++i)
        if (CPU_ISSET(i, &cores))
            mask |= DWORD_PTR(1) << i;
    *processMask = mask;
    *systemMask = mask;
    return TRUE;
}
