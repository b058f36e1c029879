// Test support on Windows: the resources go into a copy of an empty DLL
// with the system's own resource-update calls, and the copy is loaded as a
// data file, so the loaders meet real module resources.
#include "test_module.h"

#include <atomic>
#include <stdexcept>

namespace {

std::string ExecutableFolder()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// "#n" is the number n, which the resource-update calls take as a number
// only (a resource compiler stores `1 RCDATA` so); other text is a string.
LPCSTR ResourceId(const std::string& text)
{
    if (text.size() < 2 || text[0] != '#' || text.find_first_not_of("0123456789", 1) != std::string::npos)
        return text.c_str();
    return MAKEINTRESOURCEA(std::stoi(text.substr(1)));
}

}  // namespace

CTestModule::CTestModule() = default;

CTestModule::~CTestModule()
{
    if (m_module != nullptr)
        FreeLibrary(m_module);
    if (!m_path.empty())
        DeleteFileA(m_path.c_str());
}

void CTestModule::Add(const std::string& name, const std::string& type, const void* bytes, size_t size)
{
    const auto* first = static_cast<const unsigned char*>(bytes);
    m_entries.push_back({name, type, std::vector<unsigned char>(first, first + size)});
}

HMODULE CTestModule::Handle()
{
    if (m_module != nullptr)
        return m_module;
    static std::atomic<int> s_count{0};
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    m_path = std::string(temp) + "orvane-module-" + std::to_string(GetCurrentProcessId()) + "-" +
             std::to_string(s_count++) + ".dll";
    if (!CopyFileA((ExecutableFolder() + "resource_template.dll").c_str(), m_path.c_str(), FALSE))
        throw std::runtime_error("cannot copy resource_template.dll");
    HANDLE update = BeginUpdateResourceA(m_path.c_str(), FALSE);
    if (update == nullptr)
        throw std::runtime_error("BeginUpdateResource failed");
    // An empty resource cannot be stored: updating with no data deletes.
    for (const Entry& e : m_entries)
        if (!e.bytes.empty())
            UpdateResourceA(update, ResourceId(e.type), ResourceId(e.name), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                            const_cast<unsigned char*>(e.bytes.data()), DWORD(e.bytes.size()));
    if (!EndUpdateResourceA(update, FALSE))
        throw std::runtime_error("EndUpdateResource failed");
    m_module = LoadLibraryExA(m_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (m_module == nullptr)
        throw std::runtime_error("cannot load " + m_path);
    return m_module;
}

// Freeing a module resource does nothing on Windows, so nothing is counted.
bool CTestModule::TracksLoads()
{
    return false;
}

long CTestModule::LoadedResources()
{
    return 0;
}

int CountOpenFiles()
{
    return -1;
}

HWND TestWindowHandle()
{
    return GetDesktopWindow();
}

CTestDevice::CTestDevice() = default;

CTestDevice::~CTestDevice() = default;
