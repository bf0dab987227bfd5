#pragma once
// A fresh, empty folder per test under the build tree's test-tmp.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <gtest/gtest.h>

namespace VornaTest {

inline std::filesystem::path FreshFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    // VORNA_TEST_TMP_DIR moves the folders elsewhere, so that several runs
    // of one test can go on at once, each with its own folder.
    const char* root = std::getenv("VORNA_TEST_TMP_DIR");
    const std::filesystem::path dir = std::filesystem::path(root && *root ? root : VORNA_TEST_TMP) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void WriteText(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

inline std::string ReadText(const std::filesystem::path& p) {
    std::string s;
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

} // namespace VornaTest
