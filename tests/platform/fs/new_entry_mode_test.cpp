// What the program makes is its owner's from the moment it exists: a new
// folder is 0700 whatever the umask, and a new file (made, or copied) is
// open to no one its folder is not open to.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/fs/file_ops.h"
#include "platform/fs/native_file.h"
#include "tests/platform/fs/fs_fixture.h"

namespace kestrova::fs {
namespace {

class NewEntries : public test::FsFixture {};

mode_t mode_of(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(NewEntries, AreOpenToNoOneTheirFolderIsNotOpenTo) {
    const std::string source = dir.write("source.wav", "x").string();
    ASSERT_EQ(::chmod(source.c_str(), 0666), 0);
    struct Case {
        mode_t folder, mask;
        mode_t made_folder, made_file, copied_file;  // a copy keeps its source's mode, less its folder's
    } cases[] = {
        {0700, 002, 0700, 0600, 0600},
        {0755, 022, 0700, 0644, 0644},
        {02770, 002, 02700, 0660, 0660},  // a class's folder: setgid passes on
        {02770, 022, 02700, 0640, 0660},
        {0777, 002, 0700, 0664, 0666},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "f" + std::to_string(n++);
        SCOPED_TRACE(name);
        const std::string folder = at(name);
        ASSERT_TRUE(CreateDirectoryA(("T:\\" + name).c_str(), nullptr));
        ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
        const mode_t old_mask = ::umask(c.mask);
        const bool made = CreateDirectoryA(("T:\\" + name + "\\wav").c_str(), nullptr);
        const OpenResult file =
            open_file(("T:\\" + name + "\\script.vsk").c_str(), Access::write, Share::exclusive, Disposition::create_new);
        if (file.fd >= 0) close_file(file.fd);
        const bool copied = CopyFileA("T:\\source.wav", ("T:\\" + name + "\\Q1R1P1.wav").c_str(), TRUE);
        ::umask(old_mask);
        ASSERT_TRUE(made && file.fd >= 0 && copied);
        EXPECT_EQ(mode_of(folder + "/wav"), c.made_folder);
        EXPECT_EQ(mode_of(folder + "/script.vsk"), c.made_file);
        EXPECT_EQ(mode_of(folder + "/Q1R1P1.wav"), c.copied_file);
    }
}

}  // namespace
}  // namespace kestrova::fs
