#include "app/WorkingDir.h"
#include "core/Errors.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace ekx;
using ekx::testing::TempDir;

TEST(WorkingDir, IsAPrivateFolderOfTheUser)
{
    TempDir runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    EXPECT_EQ(WorkingDir(), runtime.path() + "/ekranix/");
    struct stat st {};
    ASSERT_EQ(::stat((runtime / "ekranix").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::chmod((runtime / "ekranix").c_str(), 0755);
    WorkingDir();
    ::stat((runtime / "ekranix").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a loose folder is tightened";
}

TEST(WorkingDir, FallsBackToAPerUserFolderInTheTemporaryDirectory)
{
    TempDir tmp;
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    EXPECT_EQ(WorkingDir(), tmp.path() + "/ekranix-" + std::to_string(::getuid()) + "/");
    ::unsetenv("TMPDIR");
}

TEST(WorkingDir, RefusesALinkOrAFilePlantedInItsPlace)
{
    TempDir runtime, elsewhere;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), (runtime / "ekranix").c_str()), 0);
    EXPECT_THROW(WorkingDir(), Error);
    ::unlink((runtime / "ekranix").c_str());
    FILE* f = std::fopen((runtime / "ekranix").c_str(), "w");
    std::fclose(f);
    EXPECT_THROW(WorkingDir(), Error);
    // Deleting the working files never follows the planted path.
    DeleteWorkingFiles();
}
