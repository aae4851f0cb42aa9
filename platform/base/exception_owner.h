// Owns a caught framework exception (thrown as a pointer) and deletes it when
// the scope ends, so a catch site cannot forget it or delete it twice:
//
//     catch (CFileException* raw) {
//         CaughtException<CFileException> e(raw);
//         return e->m_cause;
//     }
//
// release() hands it on (to rethrow: `throw e.release();`).
#pragma once

#include "platform/base/exceptions.h"

template <class E = CException>
class CaughtException {
public:
    explicit CaughtException(E* e) : m_e(e) {}
    CaughtException(const CaughtException&) = delete;
    CaughtException& operator=(const CaughtException&) = delete;
    ~CaughtException() {
        if (m_e) m_e->Delete();
    }
    E* operator->() const { return m_e; }
    E* get() const { return m_e; }
    E* release() {
        E* e = m_e;
        m_e = nullptr;
        return e;
    }

private:
    E* m_e;
};
