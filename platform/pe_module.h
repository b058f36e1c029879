// The resources of a Windows program's file (PE32 or PE32+), read on Linux:
// its headers and resource directory at open, one resource's bytes on demand.
#ifndef ORVANE_PE_MODULE_H
#define ORVANE_PE_MODULE_H

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

// One resource of the file: its type and name as FindResourceA takes them
// (a string, or "#n" for a numeric id), its first language, and where its
// bytes lie in the file (checked to lie inside it).
struct CPeResource {
    std::string m_type;
    std::string m_name;
    // Whether each is a numeric id; a string may read "#n" too, and is then
    // still not found by that id.
    bool m_typeIsId = false;
    bool m_nameIsId = false;
    uint32_t m_language = 0;
    uint64_t m_offset = 0;
    uint32_t m_size = 0;
};

class CPeResources {
public:
    // The resources of the file at `path`, or null when it is no regular
    // file, no PE file, or its headers or resource directory are damaged
    // (an offset, size or count outside the file, a directory that loops,
    // is shared or nests deeper than type/name/language). A file without a
    // resource directory opens with no resources. A resource whose bytes
    // do not lie in the file is left out.
    static std::unique_ptr<CPeResources> Open(const char* path);
    ~CPeResources();
    CPeResources(const CPeResources&) = delete;
    CPeResources& operator=(const CPeResources&) = delete;

    // In the order of the file's directory: types, then names within each.
    const std::vector<CPeResource>& Resources() const { return m_resources; }

    // The resources left out because their bytes do not lie in the file
    // (one cut short), in the same order.
    const std::vector<CPeResource>& Outside() const { return m_outside; }

    // The first resource of that name and type: ASCII case ignored, "#n"
    // (decimal, below 0x10000) for a numeric id. Null when there is none.
    const CPeResource* Find(const char* name, const char* type) const;

    // Reads a resource's bytes from the file; false when the read fails
    // (the file shrank since it was opened).
    bool Read(const CPeResource& resource, std::vector<uint8_t>& bytes) const;

private:
    CPeResources() = default;
    int m_file = -1;
    std::vector<CPeResource> m_resources;
    std::vector<CPeResource> m_outside;
};

// Lists the resources of the file at `path` as Open finds them; false when
// Open would refuse the file.
bool ListPeResources(const char* path, std::vector<CPeResource>& resources);

#endif
