/*
 * Checks the exception classes from error code to caught object: system errors and errno values
 * turn into causes, the throw helpers raise exceptions as pointers, and the handlers read the
 * fields and class back. A handler owns what it catches and ends with Delete(), after its last use
 * of the object. The memory exception alone is one lasting object that Delete() leaves in place.
 */
#include "platform/base/exceptions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

TEST(FileException, Win32ErrorsMapToTheFrameworksCauses) {
    struct Case {
        LONG error;
        int cause;
    };
    // Several system errors share one cause, so the cause cannot be turned back into the error.
    // Codes without a cause of their own, -1 among them, end as genericException.
    const Case cases[] = {
        {ERROR_SUCCESS, CFileException::none},
        {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
        {ERROR_PATH_NOT_FOUND, CFileException::badPath},
        {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
        {ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {ERROR_INVALID_DRIVE, CFileException::badPath},
        {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
        {ERROR_WRITE_PROTECT, CFileException::accessDenied},
        {ERROR_SEEK, CFileException::badSeek},
        {131, CFileException::badSeek},  // ERROR_NEGATIVE_SEEK
        {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
        {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
        {ERROR_HANDLE_EOF, CFileException::endOfFile},
        {ERROR_HANDLE_DISK_FULL, CFileException::diskFull},
        {ERROR_DISK_FULL, CFileException::diskFull},
        {ERROR_BAD_NETPATH, CFileException::badPath},
        {ERROR_FILE_EXISTS, CFileException::accessDenied},
        {ERROR_ALREADY_EXISTS, CFileException::accessDenied},
        {ERROR_INVALID_NAME, CFileException::badPath},
        {ERROR_BAD_PATHNAME, CFileException::badPath},
        {ERROR_FILENAME_EXCED_RANGE, CFileException::badPath},
        {ERROR_DIR_NOT_EMPTY, CFileException::removeCurrentDir},
        {ERROR_NOT_ENOUGH_MEMORY, CFileException::genericException},
        {ERROR_INVALID_PARAMETER, CFileException::genericException},
        {-1, CFileException::genericException},
    };
    for (const Case& c : cases) {
        // Adds the error code to a failure message, since the loop's line number alone would not
        // tell which row failed.
        SCOPED_TRACE(c.error);
        EXPECT_EQ(CFileException::OsErrorToException(c.error), c.cause);
    }
    EXPECT_EQ(CFileException::ErrnoToException(ENOENT), CFileException::fileNotFound);
    EXPECT_EQ(CFileException::ErrnoToException(EACCES), CFileException::accessDenied);
    EXPECT_EQ(CFileException::ErrnoToException(ENOSPC), CFileException::diskFull);
}

TEST(FileException, ThrownAsPointersCarryingCauseErrorAndName) {
    try {
        CFileException::ThrowOsError(ERROR_SHARING_VIOLATION, "C:\\a\\b.dat");
    } catch (CException* e) {
        // The pointer was caught by its base class, so the runtime class is checked before the
        // file fields are read; a different class would give null.
        auto* f = DYNAMIC_DOWNCAST(CFileException, e);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->m_cause, CFileException::sharingViolation);
        EXPECT_EQ(f->m_lOsError, ERROR_SHARING_VIOLATION);
        EXPECT_EQ(f->m_strFileName, "C:\\a\\b.dat");
        e->Delete();
    }
    try {
        CFileException::ThrowErrno(ENOENT, "x");
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e->m_lOsError, ERROR_FILE_NOT_FOUND);  // kept as a Win32 error
        e->Delete();
    }
    try {
        AfxThrowFileException(CFileException::badPath);
    } catch (CFileException* e) {
        // Only the cause was passed, so the system error keeps its default of -1 and the file name
        // stays empty.
        EXPECT_EQ(e->m_lOsError, -1);
        EXPECT_TRUE(e->m_strFileName.IsEmpty());
        e->Delete();
    }
}

TEST(Exceptions, EachAfxThrowThrowsItsClass) {
    // Runs one throw helper and returns the class of what it threw, or null if it returned
    // normally, which then fails the comparison. The parameter is a plain function pointer, so the
    // lambdas passed in cannot capture anything.
    auto caught_class = [](void (*thrower)()) -> const CRuntimeClass* {
        try {
            thrower();
        } catch (CException* e) {
            // Read before Delete(), which may free the exception; the class description is static
            // and outlives it.
            const CRuntimeClass* c = e->GetRuntimeClass();
            e->Delete();
            return c;
        }
        return nullptr;
    };
    EXPECT_EQ(caught_class([] { AfxThrowMemoryException(); }), RUNTIME_CLASS(CMemoryException));
    EXPECT_EQ(caught_class([] { AfxThrowNotSupportedException(); }), RUNTIME_CLASS(CNotSupportedException));
    EXPECT_EQ(caught_class([] { AfxThrowUserException(); }), RUNTIME_CLASS(CUserException));
    EXPECT_EQ(caught_class([] { AfxThrowArchiveException(CArchiveException::badClass); }),
              RUNTIME_CLASS(CArchiveException));
    EXPECT_TRUE(RUNTIME_CLASS(CFileException)->IsDerivedFrom(RUNTIME_CLASS(CException)));
}

TEST(Exceptions, TheMemoryExceptionIsPreallocatedAndSurvivesDelete) {
    CMemoryException* first = nullptr;
    try {
        AfxThrowMemoryException();
    } catch (CMemoryException* e) {
        first = e;
        // With this flag off, Delete() does not free the object, so the pointer kept in first
        // stays valid for the second throw. Throwing the same object again means that reporting a
        // lack of memory needs no new allocation.
        EXPECT_FALSE(e->m_bAutoDelete);
        e->Delete();
    }
    try {
        AfxThrowMemoryException();
    } catch (CMemoryException* e) {
        EXPECT_EQ(e, first);
        e->Delete();
    }
}

TEST(Exceptions, ErrorMessagesNameTheFileAndFitTheBuffer) {
    CFileException e(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, "cours.qv");
    char text[64];
    EXPECT_TRUE(e.GetErrorMessage(text, sizeof text));
    // Only the leading file name is compared, which leaves the wording after it free to change.
    EXPECT_EQ(std::strncmp(text, "cours.qv", 8), 0);
    char tiny[5];
    // Five bytes hold four characters and the NUL. A cut message still counts as success.
    EXPECT_TRUE(e.GetErrorMessage(tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "cour");
    CUserException user;
    // The buffer still holds the file message from above, so the empty text shows that a failed
    // call clears it.
    EXPECT_FALSE(user.GetErrorMessage(text, sizeof text));
    EXPECT_STREQ(text, "");
}

}  // namespace
