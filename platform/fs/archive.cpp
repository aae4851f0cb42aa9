/*
 * Turns values, strings and object graphs into a little-endian byte stream and back, in the format
 * of MFC's CArchive. An archive works in one direction over a CFile, through a single buffer whose
 * position means bytes waiting when storing and bytes consumed when loading. Primitive values pass
 * through Write and ReadExact; strings and objects are built on top of them. Classes and objects
 * share one numbering in the order they are first met, so storing and loading must make their
 * calls in the same sequence. Errors leave as exceptions, and Close has to run for the last
 * buffered bytes to reach the file.
 */
#include "platform/fs/archive.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/exceptions.h"
#include "platform/fs/file.h"
#include "platform/base/exception_owner.h"

namespace {

// A 16-bit tag opens each class or object: 0 is the null object, 0xFFFF announces a new class, the
// 0x8000 bit marks a reference to a known class, and 0x7FFF says that a 32-bit tag follows, where
// bit 31 marks a class instead.
constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000u;
// Keeps numbers well clear of bit 31, which the 32-bit tag needs for its class mark.
constexpr DWORD kMaxMapCount = 0x3FFFFFFEu;
// The framework reads class names into a 64-byte buffer; longer ones are
// not names of any class it could know.
constexpr WORD kMaxClassName = 63;

// Assembles the value by shifts, so the host's byte order does not matter: the bytes 34 12 give
// 0x1234. The final memcpy moves the bit pattern unchanged, which float and double need.
template <class T>
T from_le(const BYTE* p) {
    using U = std::make_unsigned_t<std::conditional_t<sizeof(T) == 1, uint8_t,
                                  std::conditional_t<sizeof(T) == 2, uint16_t,
                                  std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>>;
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<U>(static_cast<U>(p[i]) << (8 * i));
    T value;
    std::memcpy(&value, &u, sizeof(T));
    return value;
}

// The inverse of from_le: lowest byte first, on any host.
template <class T>
void to_le(T value, BYTE* p) {
    using U = std::conditional_t<sizeof(T) == 1, uint8_t,
              std::conditional_t<sizeof(T) == 2, uint16_t,
              std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    U u;
    std::memcpy(&u, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<BYTE>(u >> (8 * i));
}

// The static type of the argument decides how many bytes are written, so callers cast to the width
// the format wants.
template <class T>
void put(CArchive& ar, T value) {
    BYTE bytes[sizeof(T)];
    to_le(value, bytes);
    ar.Write(bytes, sizeof(T));
}

}  // namespace

// A buffer size below 128, negative ones included, is raised to 128.
CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void*)
    : m_pFile(pFile), m_nMode(nMode) {
    // A caller's buffer is not needed: the archive keeps its own.
    m_buffer.resize(static_cast<size_t>(std::max(nBufSize, 128)));
    // Slot 0 stands for the null object, so tag 0 resolves to a null pointer in ReadObject and
    // real numbers start at 1.
    m_loadArray.push_back(LoadSlot{nullptr, nullptr});
    // The path is kept here so that errors can name the file without going through m_pFile.
    if (m_pFile != nullptr) m_strFileName = m_pFile->GetFilePath();
}

CArchive::~CArchive() {
    if (m_pFile == nullptr) return;
    // With bNoFlushOnDelete set, Close is skipped and bytes still in the buffer are dropped.
    if ((m_nMode & bNoFlushOnDelete) == 0) {
        try {
            Close();
        } catch (CException* e) {
            const CaughtException owned(e);  // nobody is left to tell; Close() reports it to callers that ask
        }
    }
    // When Close throws, m_pFile is still set; this lets go of it and empties the buffer.
    Abort();
}

BOOL CArchive::IsBufferEmpty() const { return IsLoading() ? m_nBufPos == m_nBufEnd : m_nBufPos == 0; }

// Good for one call: the schema is handed out and reset to -1, so a Serialize that needs it twice
// must keep the result.
UINT CArchive::GetObjectSchema() {
    UINT result = m_nObjectSchema;
    m_nObjectSchema = static_cast<UINT>(-1);
    return result;
}

// Callers go on as if this never returns; LoadClassName, for one, relies on it to keep an overlong
// name out of its buffer.
void CArchive::Fail(int cause) const { AfxThrowArchiveException(cause, m_strFileName); }

void CArchive::RequireStoring() const {
    if (!IsStoring()) Fail(CArchiveException::readOnly);
}

void CArchive::RequireLoading() const {
    if (!IsLoading()) Fail(CArchiveException::writeOnly);
}

// To be called only when the buffer is used up, as its content is overwritten. At the end of the
// file both positions are 0, which reads as empty.
BOOL CArchive::FillBuffer() {
    m_nBufPos = 0;
    m_nBufEnd = m_pFile->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
    return m_nBufEnd > 0;
}

// Returns fewer bytes than asked only when the file has no more. Use ReadExact where a short read
// is an error.
UINT CArchive::Read(void* lpBuf, UINT nMax) {
    RequireLoading();
    BYTE* out = static_cast<BYTE*>(lpBuf);
    UINT done = 0;
    while (done < nMax) {
        if (m_nBufPos == m_nBufEnd) {
            // Large reads go straight to the file once the buffer is used up.
            UINT left = nMax - done;
            // With a 4096-byte buffer holding 10 unread bytes, a read of 10000 takes those 10
            // first and then asks the file for 9990 directly. A partial answer goes round the loop
            // again.
            if (left >= m_buffer.size()) {
                UINT got = m_pFile->Read(out + done, left);
                done += got;
                if (got == 0) break;
                continue;
            }
            if (!FillBuffer()) break;
        }
        size_t n = std::min<size_t>(nMax - done, m_nBufEnd - m_nBufPos);
        std::memcpy(out + done, m_buffer.data() + m_nBufPos, n);
        m_nBufPos += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::ReadExact(void* lpBuf, UINT n) {
    if (Read(lpBuf, n) != n) Fail(CArchiveException::endOfFile);
}

// Shows the next byte without consuming it; the caller advances m_nBufPos itself.
BOOL CArchive::PeekByte(BYTE& by) {
    if (m_nBufPos == m_nBufEnd && !FillBuffer()) return FALSE;
    by = m_buffer[m_nBufPos];
    return TRUE;
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
    RequireStoring();
    const BYTE* in = static_cast<const BYTE*>(lpBuf);
    while (nMax > 0) {
        // Flushes only when more bytes are coming, so an exactly filled buffer waits for the next
        // Write, Flush or Close.
        if (m_nBufPos == m_buffer.size()) Flush();
        size_t n = std::min<size_t>(nMax, m_buffer.size() - m_nBufPos);
        std::memcpy(m_buffer.data() + m_nBufPos, in, n);
        m_nBufPos += n;
        in += n;
        nMax -= static_cast<UINT>(n);
    }
}

void CArchive::Flush() {
    if (m_pFile == nullptr) return;
    if (IsStoring()) {
        if (m_nBufPos > 0) {
            size_t n = m_nBufPos;
            // Reset before the write, so that if the write throws, the destructor's Close does not
            // send the same bytes again.
            m_nBufPos = 0;
            m_pFile->Write(m_buffer.data(), static_cast<UINT>(n));
        }
    } else if (m_nBufPos != m_nBufEnd) {
        // The file is ahead of the reader by what the buffer still holds. After 4096 bytes read
        // and 100 used, it moves back 3996, so the next user of the file starts where the archive
        // stopped.
        LONG unread = static_cast<LONG>(m_nBufEnd - m_nBufPos);
        m_nBufPos = m_nBufEnd = 0;
        m_pFile->Seek(-unread, CFile::current);
    }
}

// If Flush throws, m_pFile stays set and the archive still counts as open. The CFile itself is
// left open for its owner.
void CArchive::Close() {
    Flush();
    m_pFile = nullptr;
}

// Drops buffered bytes without writing them or moving the file position.
void CArchive::Abort() {
    m_pFile = nullptr;
    m_nBufPos = m_nBufEnd = 0;
}

// Primitive values.

CArchive& CArchive::operator<<(BYTE by) { return put(*this, by), *this; }
CArchive& CArchive::operator<<(WORD w) { return put(*this, w), *this; }
CArchive& CArchive::operator<<(DWORD dw) { return put(*this, dw), *this; }
CArchive& CArchive::operator<<(int i) { return put(*this, static_cast<int32_t>(i)), *this; }
CArchive& CArchive::operator<<(short w) { return put(*this, w), *this; }
CArchive& CArchive::operator<<(char ch) { return put(*this, ch), *this; }
CArchive& CArchive::operator<<(signed char ch) { return put(*this, ch), *this; }
// Stored as one byte, 0 or 1, whatever the compiler's size for bool.
CArchive& CArchive::operator<<(bool b) { return put(*this, static_cast<BYTE>(b ? 1 : 0)), *this; }
CArchive& CArchive::operator<<(float f) { return put(*this, f), *this; }
CArchive& CArchive::operator<<(double d) { return put(*this, d), *this; }

// The target is assigned only after all its bytes have arrived, so it keeps its old value when
// ReadExact throws.
#define KESTROVA_ARCHIVE_EXTRACT(type)        \
    CArchive& CArchive::operator>>(type& v) { \
        BYTE bytes[sizeof(type)];             \
        ReadExact(bytes, sizeof(type));       \
        v = from_le<type>(bytes);             \
        return *this;                         \
    }
KESTROVA_ARCHIVE_EXTRACT(BYTE)
KESTROVA_ARCHIVE_EXTRACT(WORD)
KESTROVA_ARCHIVE_EXTRACT(DWORD)
KESTROVA_ARCHIVE_EXTRACT(int)
KESTROVA_ARCHIVE_EXTRACT(short)
KESTROVA_ARCHIVE_EXTRACT(char)
KESTROVA_ARCHIVE_EXTRACT(signed char)
KESTROVA_ARCHIVE_EXTRACT(float)
KESTROVA_ARCHIVE_EXTRACT(double)
#undef KESTROVA_ARCHIVE_EXTRACT

CArchive& CArchive::operator>>(bool& b) {
    BYTE by;
    *this >> by;
    b = by != 0;
    return *this;
}

// Counts.

void CArchive::WriteCount(DWORD_PTR dwCount) {
    // 65534 takes two bytes. 65535 would look like the escape value, so it is written as FF FF and
    // then FF FF 00 00.
    if (dwCount < 0xFFFF) {
        *this << static_cast<WORD>(dwCount);
        return;
    }
    // Checked before anything is written, so a refused count leaves no half prefix in the stream.
    if (dwCount > 0xFFFFFFFFu) Fail(CArchiveException::genericException);
    *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(dwCount);
}

DWORD_PTR CArchive::ReadCount() {
    WORD w;
    *this >> w;
    if (w != 0xFFFF) return w;
    DWORD dw;
    *this >> dw;
    return dw;
}

// Lines of text.

CArchive::LineByte CArchive::NextLineByte(BYTE& by) {
    // LF, CR LF and a lone CR each end a line. After a CR the next byte is only peeked at, which
    // may refill the buffer, and is consumed only if it is an LF.
    if (!PeekByte(by)) return LineByte::none;
    ++m_nBufPos;
    if (by == '\n') return LineByte::end;
    if (by == '\r') {
        BYTE next;
        if (PeekByte(next) && next == '\n') ++m_nBufPos;
        return LineByte::end;
    }
    return LineByte::text;
}

LPTSTR CArchive::ReadString(LPTSTR lpsz, UINT nMax) {
    RequireLoading();
    if (lpsz == nullptr || nMax == 0) return nullptr;
    UINT n = 0;
    BOOL any = FALSE;
    BYTE by;
    LineByte kind;
    // The room test comes first and keeps one place for the terminator, so no byte is consumed
    // that cannot be stored; the rest of a long line is left for the next call. With nMax 1
    // nothing is read and the result is null.
    while (n + 1 < nMax && (kind = NextLineByte(by)) != LineByte::none) {
        any = TRUE;
        if (kind == LineByte::end) break;
        lpsz[n++] = static_cast<char>(by);
    }
    lpsz[n] = '\0';
    // Null means that nothing was read; an empty line returns lpsz holding an empty string.
    return any ? lpsz : nullptr;
}

BOOL CArchive::ReadString(CString& rString) {
    RequireLoading();
    std::string line;
    BOOL any = FALSE;
    BYTE by;
    LineByte kind;
    while ((kind = NextLineByte(by)) != LineByte::none) {
        any = TRUE;
        if (kind == LineByte::end) break;
        line.push_back(static_cast<char>(by));
    }
    rString = CString(std::string_view(line));
    // A last line without a line end still returns TRUE; FALSE comes only when no byte was left.
    return any;
}

void CArchive::WriteString(LPCTSTR lpsz) {
    // Neither a terminator nor a line end is written, and a null pointer writes nothing.
    if (lpsz != nullptr) Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

// Strings.

CArchive& operator<<(CArchive& ar, const CString& str) {
    DWORD len = static_cast<DWORD>(str.GetLength());
    // The length prefix grows with the string: 10 is 0A, 300 is FF 2C 01, and 65534 is FF FF FF FE
    // FF 00 00.
    if (len < 255) {
        ar << static_cast<BYTE>(len);
    } else if (len < 0xFFFE) {
        // 0xFFFE is the wide-string marker, so lengths from it up take the long form.
        ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(len);
    } else {
        ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << len;
    }
    ar.Write(str.GetString(), len);
    return ar;
}

CArchive& operator>>(CArchive& ar, CString& str) {
    BYTE b;
    ar >> b;
    DWORD len = b;
    if (b == 0xFF) {
        WORD w;
        ar >> w;
        // The wide-string marker is refused: only strings of single bytes are read.
        if (w == 0xFFFE) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
        len = w;
        if (w == 0xFFFF) ar >> len;
    }
    // Taken in pieces so that a length the data does not hold costs no more
    // memory than the data that is there.
    std::string bytes;
    char chunk[4096];
    while (bytes.size() < len) {
        UINT want = static_cast<UINT>(std::min<size_t>(sizeof(chunk), len - bytes.size()));
        if (ar.Read(chunk, want) != want) AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
        bytes.append(chunk, want);
    }
    // Reached only with the full length in hand, so a truncated string leaves the target as it
    // was.
    str = CString(std::string_view(bytes));
    return ar;
}

// Classes and objects.

void CArchive::NoteNewIndex() {
    // Runs before a new number is given out, on both the storing and the loading side.
    if (m_nMapCount >= kMaxMapCount) Fail(CArchiveException::badIndex);
}

void CArchive::WriteReference(DWORD index, bool isClass) {
    // Number 5 is written as 0x8005 for a class and 0x0005 for an object. 0x7FFF itself must take
    // the long form: as an object it equals the big tag, and as a class it would become 0xFFFF,
    // the new-class tag.
    if (index < kBigObjectTag) {
        *this << static_cast<WORD>(isClass ? (kClassTag | index) : index);
    } else {
        *this << kBigObjectTag << (isClass ? (kBigClassTag | index) : index);
    }
}

// Writes schema, name length and name the first time a class is met, and just its number
// afterwards.
void CArchive::WriteClass(const CRuntimeClass* pClassRef) {
    RequireStoring();
    // Schema 0xFFFF marks a class that does not support serialization.
    if (pClassRef == nullptr || pClassRef->m_wSchema == 0xFFFFu) AfxThrowNotSupportedException();
    auto it = m_storeMap.find(pClassRef);
    if (it != m_storeMap.end()) {
        WriteReference(it->second, true);
        return;
    }
    NoteNewIndex();
    size_t len = std::strlen(pClassRef->m_lpszClassName);
    *this << kNewClassTag << static_cast<WORD>(pClassRef->m_wSchema) << static_cast<WORD>(len);
    Write(pClassRef->m_lpszClassName, static_cast<UINT>(len));
    // The class takes its number after its name and before any object of it; ReadClass adds its
    // slot at the same point.
    m_storeMap[pClassRef] = m_nMapCount++;
}

void CArchive::WriteObject(const CObject* pOb) {
    RequireStoring();
    if (pOb == nullptr) {
        *this << kNullTag;
        return;
    }
    // Objects are recognised by address, so they must stay alive until storing is done: a new
    // object at a reused address would be written as a reference to the old one.
    auto it = m_storeMap.find(pOb);
    if (it != m_storeMap.end()) {
        WriteReference(it->second, false);
        return;
    }
    WriteClass(pOb->GetRuntimeClass());
    NoteNewIndex();
    // Entered before Serialize, so an object that reaches itself through its members is written as
    // a reference instead of recursing without end.
    m_storeMap[pOb] = m_nMapCount++;
    // Serialize is not const in the framework; storing does not change the object.
    const_cast<CObject*>(pOb)->Serialize(*this);
}

// Numbers an object that the caller serializes by itself, so that later pointers to it become
// references. Call it at the same point when storing and when loading.
void CArchive::MapObject(const CObject* pOb) {
    NoteNewIndex();
    if (IsStoring()) {
        // An object that already has a number keeps it, and the count does not move.
        if (pOb != nullptr && m_storeMap.emplace(pOb, m_nMapCount).second) ++m_nMapCount;
    } else {
        m_loadArray.push_back(LoadSlot{nullptr, const_cast<CObject*>(pOb)});
        ++m_nMapCount;
    }
}

CRuntimeClass* CArchive::LoadClassName(UINT* pSchema) {
    WORD schema, len;
    *this >> schema >> len;
    *pSchema = schema;
    // Checked before the read, because name has room for 63 characters and the terminator.
    if (len > kMaxClassName) Fail(CArchiveException::badClass);
    char name[kMaxClassName + 1];
    ReadExact(name, len);
    name[len] = '\0';
    CRuntimeClass* pClass = CRuntimeClass::FromName(name);
    if (pClass == nullptr) Fail(CArchiveException::badClass);
    return pClass;
}

// Returns a class when the tag names one, or null with the object's number in pObTag for a back
// reference or a null object.
CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag) {
    RequireLoading();
    if (pClassRefRequested != nullptr && pClassRefRequested->m_wSchema == 0xFFFFu &&
        pClassRefRequested != RUNTIME_CLASS(CObject)) {
        AfxThrowNotSupportedException();
    }
    WORD tag;
    *this >> tag;
    DWORD obTag;
    if (tag == kBigObjectTag) {
        *this >> obTag;
    } else {
        // Moves the class bit from 15 to 31 so both tag forms test alike: 0x8005 becomes
        // 0x80000005, 0x0005 stays 5, and 0xFFFF becomes 0x80007FFF, which still counts as a
        // class.
        obTag = (static_cast<DWORD>(tag & kClassTag) << 16) | (tag & ~kClassTag);
    }

    if ((obTag & kBigClassTag) == 0) {
        // An object (or the null), not a class.
        if (pObTag == nullptr) Fail(CArchiveException::badIndex);
        *pObTag = obTag;
        return nullptr;
    }

    CRuntimeClass* pClassRef;
    UINT nSchema;
    // Tests the 16-bit tag, not obTag: a long reference to class 0x7FFF also gives 0x80007FFF.
    if (tag == kNewClassTag) {
        NoteNewIndex();
        UINT fileSchema;
        pClassRef = LoadClassName(&fileSchema);
        // Only serial classes are ever written; any other name is not a class of an archive.
        if (pClassRef->m_wSchema == 0xFFFFu) Fail(CArchiveException::badClass);
        UINT ownSchema = pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA;
        if (ownSchema != fileSchema) {
            // Only a class declared versionable may be read with a schema other than its own; its
            // Serialize learns the stored one from GetObjectSchema.
            if ((pClassRef->m_wSchema & VERSIONABLE_SCHEMA) == 0) Fail(CArchiveException::badSchema);
            // The file gives the schema only with the class name, so it is kept for later
            // references to the class.
            m_schemaMap[pClassRef] = fileSchema;
        }
        nSchema = fileSchema;
        m_loadArray.push_back(LoadSlot{pClassRef, nullptr});
        ++m_nMapCount;
    } else {
        DWORD index = obTag & ~kBigClassTag;
        // The index must name a class met before, not an object.
        if (index == 0 || index >= m_loadArray.size() || m_loadArray[index].pClass == nullptr) {
            Fail(CArchiveException::badIndex);
        }
        pClassRef = m_loadArray[index].pClass;
        auto it = m_schemaMap.find(pClassRef);
        nSchema = it != m_schemaMap.end() ? it->second : (pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA);
    }

    // Checked after the class has its slot, for new and known classes alike.
    if (pClassRefRequested != nullptr && !pClassRef->IsDerivedFrom(pClassRefRequested)) {
        Fail(CArchiveException::badClass);
    }
    if (pSchema != nullptr) {
        *pSchema = nSchema;
    } else {
        // With no pSchema to fill, the schema waits for GetObjectSchema.
        m_nObjectSchema = nSchema;
    }
    if (pObTag != nullptr) *pObTag = obTag;
    return pClassRef;
}

void CArchive::SerializeClass(const CRuntimeClass* pClassRef) {
    if (IsStoring()) {
        WriteClass(pClassRef);
    } else {
        // No pObTag is passed, so an object tag found here fails with badIndex.
        ReadClass(pClassRef);
    }
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested) {
    UINT nSchema;
    DWORD obTag;
    CRuntimeClass* pClassRef = ReadClass(pClassRefRequested, &nSchema, &obTag);
    if (pClassRef == nullptr) {
        // A back reference: it must name an object met before, not a class.
        if (obTag >= m_loadArray.size() || m_loadArray[obTag].pClass != nullptr) Fail(CArchiveException::badIndex);
        CObject* pOb = m_loadArray[obTag].pObject;
        // The reference may name an object of another class than this caller wants, so its kind is
        // checked again.
        if (pOb != nullptr && pClassRefRequested != nullptr && !pOb->IsKindOf(pClassRefRequested)) {
            Fail(CArchiveException::badClass);
        }
        return pOb;
    }

    CObject* pOb = pClassRef->CreateObject();
    if (pOb == nullptr) Fail(CArchiveException::badClass);
    NoteNewIndex();
    // An index rather than a reference, since nested reads append to m_loadArray and may move its
    // elements.
    size_t slot = m_loadArray.size();
    // Registered before Serialize, so that a member pointing back to this object finds it. For the
    // first object in a file the class has slot 1 and the object slot 2.
    m_loadArray.push_back(LoadSlot{nullptr, pOb});
    ++m_nMapCount;

    // Serialize may read further objects, which set their own schema; the outer value is put back
    // afterwards on both ways out.
    UINT nSchemaSave = m_nObjectSchema;
    m_nObjectSchema = nSchema;
    try {
        pOb->Serialize(*this);
    } catch (...) {
        // The half-read object belongs to no one yet; later back references
        // to it read as null.
        m_loadArray[slot].pObject = nullptr;
        m_nObjectSchema = nSchemaSave;
        delete pOb;
        throw;
    }
    m_nObjectSchema = nSchemaSave;
    return pOb;
}

CArchive& operator<<(CArchive& ar, const CObject* pOb) {
    ar.WriteObject(pOb);
    return ar;
}

// Accepts an object of any class; callers that need a certain one go through ReadObject with that
// class.
CArchive& operator>>(CArchive& ar, CObject*& pOb) {
    pOb = ar.ReadObject(nullptr);
    return ar;
}

CArchive& operator>>(CArchive& ar, const CObject*& pOb) {
    pOb = ar.ReadObject(nullptr);
    return ar;
}

namespace kestrova {
// Fails with badClass when the object is not of the required class; a stored null still comes back
// as null.
CObject* read_object_of(CArchive& ar, const CRuntimeClass* required) { return ar.ReadObject(required); }
}  // namespace kestrova
