// A folder of its own for each test, removed afterwards.
#ifndef ORVANE_TEST_TEMP_DIR_H
#define ORVANE_TEST_TEMP_DIR_H

#include <stdint.h>

#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }

    // Writes the bytes to a file of that name in the folder; returns its path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

private:
    std::string m_path;
};

#endif
