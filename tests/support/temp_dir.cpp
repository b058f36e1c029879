/*
 * Makes a randomly named folder under the system's temporary directory, writes files into it by
 * name, and removes it with its contents when the object is destroyed.
 */
#include "temp_dir.h"

#include <stdio.h>

#include <filesystem>
#include <random>
#include <stdexcept>

TempDir::TempDir()
{
    std::random_device seed;
    std::mt19937 random(seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = base / ("orvane-test-" + std::to_string(random()));
        std::error_code error;
        // False means the name is taken or cannot be made; the next attempt draws another, so two
        // runs do not share a folder.
        if (std::filesystem::create_directory(candidate, error)) {
            m_path = candidate.string();
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir()
{
    // With an error_code, remove_all reports file-system failures without throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    std::string path = m_path + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("cannot write " + path);
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    return path;
}
