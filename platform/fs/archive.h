#pragma once
// CArchive: the framework's binary archive over any CFile, byte for byte as
// the framework lays it out, so files written by the original load here.
//
// Layouts (all little-endian, no padding):
// - integers and floats at their natural width; a bool is one byte 0/1
//   (BOOL is an int and takes four). There are no 64-bit forms: the files
//   are 32-bit ones, so a size_t must be cast to say its width;
// - counts (WriteCount): u16 below 0xFFFF, else u16 0xFFFF and a u32;
// - CString: u8 length below 255; else 0xFF and a u16 below 0xFFFE; else
//   0xFF, u16 0xFFFF and a u32; then the bytes. 0xFF 0xFFFE marks a wide
//   string, which this ANSI archive refuses;
// - objects: u16 0 for a null pointer; a new class is u16 0xFFFF, u16
//   schema, u16 name length and the name, then the object's Serialize; a
//   class already written is u16 0x8000|index, then the object; an object
//   already written is u16 index. Classes and objects share one index count
//   in the order they were first written, starting at 1 (0 is the null).
//   Indexes from 0x7FFF up are u16 0x7FFF followed by a u32 (classes with
//   0x80000000 set).
// Typed reads that run short throw CArchiveException::endOfFile; Read()
// itself returns what there was.
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/win_types.h"

class CFile;
class CDocument;

class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    // Flushes a storing archive that was not closed (a write error there is
    // lost: call Close() to see it).
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsBufferEmpty() const;
    CFile* GetFile() const { return m_pFile; }

    // The schema of the object being loaded, once; then (UINT)-1.
    UINT GetObjectSchema();
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);
    // Storing: writes the buffer out. Loading: gives the unread buffered
    // bytes back to the file, so its position is the archive's.
    void Flush();
    void Close();
    // Detaches from the file without writing the buffer and without throwing.
    void Abort();

    // A line up to "\n", "\r\n" or "\r" (not kept); FALSE at the end of the data.
    BOOL ReadString(CString& rString);
    // At most nMax - 1 bytes of a line, NUL-terminated; nullptr at the end.
    LPTSTR ReadString(LPTSTR lpsz, UINT nMax);
    void WriteString(LPCTSTR lpsz);

    CObject* ReadObject(const CRuntimeClass* pClass);
    void WriteObject(const CObject* pOb);
    // Records an object as if it had been written or read, for back references.
    void MapObject(const CObject* pOb);

    void WriteClass(const CRuntimeClass* pClassRef);
    CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr, UINT* pSchema = nullptr,
                             DWORD* pObTag = nullptr);
    void SerializeClass(const CRuntimeClass* pClassRef);

    DWORD_PTR ReadCount();
    void WriteCount(DWORD_PTR dwCount);

    CArchive& operator<<(BYTE by);
    CArchive& operator<<(WORD w);
    CArchive& operator<<(DWORD dw);
    CArchive& operator<<(int i);
    CArchive& operator<<(short w);
    CArchive& operator<<(char ch);
    CArchive& operator<<(signed char ch);
    CArchive& operator<<(bool b);
    CArchive& operator<<(float f);
    CArchive& operator<<(double d);
    // A text would otherwise turn into a bool: write CString(text).
    CArchive& operator<<(const char*) = delete;

    CArchive& operator>>(BYTE& by);
    CArchive& operator>>(WORD& w);
    CArchive& operator>>(DWORD& dw);
    CArchive& operator>>(int& i);
    CArchive& operator>>(short& w);
    CArchive& operator>>(char& ch);
    CArchive& operator>>(signed char& ch);
    CArchive& operator>>(bool& b);
    CArchive& operator>>(float& f);
    CArchive& operator>>(double& d);

    CDocument* m_pDocument = nullptr;
    CString m_strFileName;  // the file's path, named in the archive's exceptions

private:
    struct LoadSlot {
        CRuntimeClass* pClass;  // set for a class slot
        CObject* pObject;       // set (or null) for an object slot
    };

    void RequireStoring() const;
    void RequireLoading() const;
    [[noreturn]] void Fail(int cause) const;
    void ReadExact(void* lpBuf, UINT n);
    BOOL FillBuffer();
    BOOL PeekByte(BYTE& by);
    enum class LineByte { none, text, end };
    // The next byte of a line of text; "\n", "\r\n" and "\r" each read as one end.
    LineByte NextLineByte(BYTE& by);
    void NoteNewIndex();
    // A class or object written before, by its index.
    void WriteReference(DWORD index, bool isClass);
    CRuntimeClass* LoadClassName(UINT* pSchema);

    CFile* m_pFile;
    UINT m_nMode;
    std::vector<BYTE> m_buffer;
    size_t m_nBufPos = 0;   // loading: next unread byte; storing: bytes held
    size_t m_nBufEnd = 0;   // loading: end of the valid bytes
    UINT m_nObjectSchema = static_cast<UINT>(-1);
    DWORD m_nMapCount = 1;  // next index; 0 is the null object
    std::unordered_map<const void*, DWORD> m_storeMap;
    std::vector<LoadSlot> m_loadArray;
    std::unordered_map<const CRuntimeClass*, UINT> m_schemaMap;  // older schemas met when loading
};

CArchive& operator<<(CArchive& ar, const CObject* pOb);
CArchive& operator>>(CArchive& ar, CObject*& pOb);
CArchive& operator>>(CArchive& ar, const CObject*& pOb);
CArchive& operator<<(CArchive& ar, const CString& str);
CArchive& operator>>(CArchive& ar, CString& str);
