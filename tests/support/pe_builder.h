// Writes small Windows program files (PE32 or PE32+) with one .rsrc section
// holding the given resources, and says where each structure lies, so that
// a test can damage exactly one of them.
#ifndef ORVANE_TEST_PE_BUILDER_H
#define ORVANE_TEST_PE_BUILDER_H

#include "support/riff_builder.h"

#include <stdint.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

struct PeResource {
    std::string type;  // a string, or "#n"
    std::string name;
    Bytes bytes;
};

// File offsets of the structures of a built image.
struct PeLayout {
    size_t peHeader = 0;        // "PE\0\0"
    size_t optionalHeader = 0;  // its magic
    size_t resourceEntry = 0;   // data directory 2: RVA, size
    size_t sectionHeader = 0;   // the .rsrc section's 40 bytes
    size_t root = 0;            // the type table
    std::vector<size_t> typeTables;      // one name table per type, in order
    std::vector<size_t> languageTables;  // one per resource, in order
    std::vector<size_t> dataEntries;     // one per resource, in order
    std::vector<size_t> names;           // each counted string, in order
    std::vector<size_t> data;            // each resource's bytes
};

constexpr uint32_t kPeSectionAddress = 0x1000;
constexpr size_t kPeSectionOffset = 0x200;

inline void PutAt(Bytes& image, size_t at, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        image[at + size_t(i)] = uint8_t(value >> (8 * i));
}

inline uint32_t GetAt(const Bytes& image, size_t at, int width)
{
    uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= uint32_t(image[at + size_t(i)]) << (8 * i);
    return value;
}

// Resources of the same type are grouped under one name table, in the order
// their types first appear; every resource has language 0x409.
inline Bytes BuildPe(bool plus, const std::vector<PeResource>& resources, PeLayout* layout = nullptr)
{
    PeLayout at;
    const size_t optionalSize = plus ? 240 : 224;
    Bytes image(kPeSectionOffset, 0);
    image[0] = 'M';
    image[1] = 'Z';
    PutAt(image, 0x3C, 0x40, 4);
    at.peHeader = 0x40;
    memcpy(&image[0x40], "PE\0\0", 4);
    PutAt(image, 0x44, plus ? 0x8664 : 0x14C, 2);
    PutAt(image, 0x46, 1, 2);  // one section
    PutAt(image, 0x54, uint32_t(optionalSize), 2);
    PutAt(image, 0x56, 0x2102, 2);  // a DLL
    at.optionalHeader = 0x58;
    PutAt(image, at.optionalHeader, plus ? 0x20B : 0x10B, 2);
    PutAt(image, at.optionalHeader + (plus ? 108 : 92), 16, 4);
    at.resourceEntry = at.optionalHeader + (plus ? 112 : 96) + 2 * 8;
    at.sectionHeader = at.optionalHeader + optionalSize;

    // Types in order of first appearance, each with its resources.
    std::vector<std::string> types;
    std::map<std::string, std::vector<size_t>> members;
    for (size_t i = 0; i < resources.size(); ++i) {
        if (members.count(resources[i].type) == 0)
            types.push_back(resources[i].type);
        members[resources[i].type].push_back(i);
    }
    auto tableSize = [](size_t entries) { return 16 + 8 * entries; };
    // The section: tables, then data entries, then names, then bytes.
    size_t cursor = tableSize(types.size());
    std::vector<size_t> typeTable(types.size());
    for (size_t t = 0; t < types.size(); ++t) {
        typeTable[t] = cursor;
        cursor += tableSize(members[types[t]].size());
    }
    std::vector<size_t> languageTable(resources.size()), dataEntry(resources.size());
    for (size_t i = 0; i < resources.size(); ++i) {
        languageTable[i] = cursor;
        cursor += tableSize(1);
    }
    for (size_t i = 0; i < resources.size(); ++i) {
        dataEntry[i] = cursor;
        cursor += 16;
    }
    Bytes section(cursor, 0);
    std::map<std::string, uint32_t> nameAt;
    auto key = [&](const std::string& text) -> uint32_t {
        if (!text.empty() && text[0] == '#')
            return uint32_t(std::stoul(text.substr(1)));
        if (nameAt.count(text) == 0) {
            nameAt[text] = uint32_t(section.size());
            at.names.push_back(kPeSectionOffset + section.size());
            PutLittleEndian(section, uint32_t(text.size()), 2);
            for (char c : text)
                PutLittleEndian(section, uint8_t(c), 2);
        }
        return 0x80000000u | nameAt[text];
    };
    auto table = [&](size_t where, const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
        size_t named = size_t(std::count_if(entries.begin(), entries.end(),
                                            [](const auto& e) { return (e.first & 0x80000000u) != 0; }));
        PutAt(section, where + 12, uint32_t(named), 2);
        PutAt(section, where + 14, uint32_t(entries.size() - named), 2);
        for (size_t e = 0; e < entries.size(); ++e) {
            PutAt(section, where + 16 + 8 * e, entries[e].first, 4);
            PutAt(section, where + 20 + 8 * e, entries[e].second, 4);
        }
    };
    std::vector<std::pair<uint32_t, uint32_t>> root;
    for (size_t t = 0; t < types.size(); ++t) {
        root.push_back({key(types[t]), 0x80000000u | uint32_t(typeTable[t])});
        std::vector<std::pair<uint32_t, uint32_t>> names;
        for (size_t i : members[types[t]])
            names.push_back({key(resources[i].name), 0x80000000u | uint32_t(languageTable[i])});
        table(typeTable[t], names);
        at.typeTables.push_back(kPeSectionOffset + typeTable[t]);
    }
    table(0, root);
    for (size_t i = 0; i < resources.size(); ++i) {
        table(languageTable[i], {{0x409, uint32_t(dataEntry[i])}});
        section.resize((section.size() + 7) / 8 * 8, 0);
        PutAt(section, dataEntry[i], kPeSectionAddress + uint32_t(section.size()), 4);
        PutAt(section, dataEntry[i] + 4, uint32_t(resources[i].bytes.size()), 4);
        at.data.push_back(kPeSectionOffset + section.size());
        section.insert(section.end(), resources[i].bytes.begin(), resources[i].bytes.end());
        at.languageTables.push_back(kPeSectionOffset + languageTable[i]);
        at.dataEntries.push_back(kPeSectionOffset + dataEntry[i]);
    }
    const size_t stored = (section.size() + 0x1FF) / 0x200 * 0x200;
    memcpy(&image[at.sectionHeader], ".rsrc", 5);
    PutAt(image, at.sectionHeader + 8, uint32_t(section.size()), 4);
    PutAt(image, at.sectionHeader + 12, kPeSectionAddress, 4);
    PutAt(image, at.sectionHeader + 16, uint32_t(stored), 4);
    PutAt(image, at.sectionHeader + 20, uint32_t(kPeSectionOffset), 4);
    PutAt(image, at.resourceEntry, kPeSectionAddress, 4);
    PutAt(image, at.resourceEntry + 4, uint32_t(section.size()), 4);
    at.root = kPeSectionOffset;
    section.resize(stored, 0);
    image.insert(image.end(), section.begin(), section.end());
    if (layout != nullptr)
        *layout = at;
    return image;
}

#endif
