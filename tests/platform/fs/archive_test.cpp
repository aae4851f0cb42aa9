/*
 * Pins the archive's byte format and the way it fails. The format tests store values through a
 * lambda with stored, compare the result with bytes worked out by hand, and usually pass those
 * bytes to load, so that reading is held to the format and not just to the writer. archive_failure
 * runs a reader over damaged bytes and gives the cause it threw. The object tests rest on one
 * running index shared by classes and objects, so the order of writing decides the tags expected.
 * The direction and buffering tests drive a CArchive directly over a CMemFile.
 */
#include "platform/fs/archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/exceptions.h"
#include "platform/fs/file.h"
#include "tests/platform/fs/archive_bytes.h"
#include "tests/platform/fs/archive_test_classes.h"

namespace {

using namespace kestrova::test;

// The record of a class met for the first time: the tag 0xFFFF, the schema as a word (1), the
// length of the name as a word (9) and then the name's letters. The words are little-endian.
const Bytes kPointClass = concat({{0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}, text("CArcPoint")});
// The same layout with schema 5, which must agree with the IMPLEMENT_SERIAL line of CArcNamed.
const Bytes kNamedClass = concat({{0xFF, 0xFF, 0x05, 0x00, 0x09, 0x00}, text("CArcNamed")});

TEST(Archive, PrimitivesAreLittleEndianWithoutPadding) {
    Bytes bytes = stored([](CArchive& ar) {
        // The casts fix the width of what is stored; a bare 0x12 is an int and would not go out as
        // one byte.
        ar << static_cast<BYTE>(0x12) << static_cast<WORD>(0x3456) << static_cast<DWORD>(0x789ABCDE);
        ar << static_cast<LONG>(-2) << static_cast<short>(-3) << 'A' << 1.5f << 1.0 << true << false;
        ar << static_cast<BOOL>(TRUE);
    });
    const Bytes expected = {
        0x12,                                            // BYTE
        0x56, 0x34,                                      // WORD
        0xDE, 0xBC, 0x9A, 0x78,                          // DWORD
        0xFE, 0xFF, 0xFF, 0xFF,                          // LONG -2
        0xFD, 0xFF,                                      // short -3
        0x41,                                            // char
        0x00, 0x00, 0xC0, 0x3F,                          // float 1.5
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,  // double 1.0
        0x01, 0x00,                                      // bool, one byte each
        0x01, 0x00, 0x00, 0x00,                          // BOOL is an int
    };
    // The DWORD starts at offset 3 and the double at offset 18, so alignment padding anywhere
    // would break this comparison.
    EXPECT_EQ(bytes, expected);

    load(bytes, [](CArchive& ar) {
        BYTE b; WORD w; DWORD dw; LONG l; short s; char c; float f; double d; bool t, u; BOOL big;
        // Nothing in the stream tells the type of a value. The variables must follow the order and
        // widths of the store above, or everything after the first mismatch is read from the wrong
        // offset.
        ar >> b >> w >> dw >> l >> s >> c >> f >> d >> t >> u >> big;
        EXPECT_EQ(b, 0x12);
        EXPECT_EQ(w, 0x3456);
        EXPECT_EQ(dw, 0x789ABCDEu);
        EXPECT_EQ(l, -2);
        EXPECT_EQ(s, -3);
        EXPECT_EQ(c, 'A');
        EXPECT_EQ(f, 1.5f);
        EXPECT_EQ(d, 1.0);
        EXPECT_TRUE(t);
        EXPECT_FALSE(u);
        EXPECT_EQ(big, TRUE);
    });
}

TEST(Archive, CountsAreAWordBelow0xFFFFElseAMarkerAndADword) {
    struct Case {
        DWORD count;
        Bytes bytes;
    };
    // 0xFFFF cannot be stored as a plain word because that word is the marker, so the count 0xFFFF
    // already takes six bytes: the marker and then the DWORD 0x0000FFFF.
    const Case cases[] = {
        {0, {0x00, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x12345678, {0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(stored([&](CArchive& ar) { ar.WriteCount(c.count); }), c.bytes);
        load(c.bytes, [&](CArchive& ar) { EXPECT_EQ(ar.ReadCount(), c.count); });
    }
}

TEST(Archive, StringLengthPrefixesAtEveryBoundary) {
    struct Case {
        int length;
        Bytes prefix;
    };
    // Lengths up to 254 take one byte. From 255 on, 0xFF leads to a word, and a word of 0xFFFF
    // leads on to a DWORD: 70000 is 0x00011170, hence 0x70, 0x11, 0x01, 0x00 after the three 0xFF
    // bytes.
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        // 0xFFFE would read as the wide-string marker: the long form from here on.
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string body;
        // The body cycles through the alphabet instead of repeating one letter, so that a lost or
        // shifted byte shows up in the comparison.
        for (int i = 0; i < c.length; ++i) body.push_back(static_cast<char>('a' + i % 26));
        const CString value(body.data(), c.length);
        Bytes bytes = stored([&](CArchive& ar) { ar << value; });
        EXPECT_EQ(bytes, concat({c.prefix, text(body)}));
        load(bytes, [&](CArchive& ar) {
            CString back;
            ar >> back;
            EXPECT_EQ(back, value);
        });
    }
}

TEST(Archive, StringKeepsNulAndHighBytes) {
    // The length is passed because a plain C string would end at the zero after 'a'. The three
    // bytes go out unchanged, with 0xE9 still a single byte.
    const CString value("a\0\xE9", 3);
    Bytes bytes = stored([&](CArchive& ar) { ar << value; });
    EXPECT_EQ(bytes, (Bytes{0x03, 'a', 0x00, 0xE9}));
}

TEST(Archive, ShortAndRefusedStringsThrow) {
    auto read_string = [](CArchive& ar) {
        CString s;
        ar >> s;
    };
    // The input runs dry in three places: before the length byte, inside the body (5 bytes
    // promised, 2 present) and inside the length word that 0xFF announces.
    EXPECT_EQ(archive_failure({}, read_string), CArchiveException::endOfFile);
    EXPECT_EQ(archive_failure({0x05, 'a', 'b'}, read_string), CArchiveException::endOfFile);
    EXPECT_EQ(archive_failure({0xFF, 0x10}, read_string), CArchiveException::endOfFile);
    // A length of 4 GB over three bytes fails without trying to hold 4 GB.
    EXPECT_EQ(archive_failure({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'}, read_string),
              CArchiveException::endOfFile);
    // The wide-string marker: this archive holds ANSI strings only.
    EXPECT_EQ(archive_failure({0xFF, 0xFE, 0xFF, 0x01, 'a', 0x00}, read_string),
              CArchiveException::genericException);
}

TEST(Archive, ShortPrimitiveReadsThrowEndOfFile) {
    // Three of the four bytes a DWORD needs are there; a partly filled value must not pass as a
    // result.
    EXPECT_EQ(archive_failure({0x01, 0x02, 0x03}, [](CArchive& ar) { DWORD d; ar >> d; }),
              CArchiveException::endOfFile);
    // The marker 0xFFFF promises a DWORD, but one byte is left.
    EXPECT_EQ(archive_failure({0xFF, 0xFF, 0x01}, [](CArchive& ar) { ar.ReadCount(); }),
              CArchiveException::endOfFile);
    // Read itself reports the short count and does not throw.
    load({0x01, 0x02}, [](CArchive& ar) {
        BYTE buf[4];
        EXPECT_EQ(ar.Read(buf, 4), 2u);
        EXPECT_EQ(ar.Read(buf, 4), 0u);
    });
}

TEST(Archive, ObjectsTagNewClassKnownClassBackReferenceAndNull) {
    CArcPoint p1(1, 2), p2(3, 4);
    CArcNamed n1("ab"), n2("c");
    Bytes bytes = stored([&](CArchive& ar) {
        // p1 and n1 bring their classes with them, p2 and n2 meet a class already indexed, and the
        // second p1 is an object already indexed. Neither that repeat nor the null takes an index,
        // which is why n2 is 6. A known class is written as 0x8000 plus its index, so class 3
        // gives 0x8003. The cast on the null picks the overload for object pointers.
        ar << &p1 << &n1 << &p2 << &p1 << static_cast<CObject*>(nullptr) << &n2;
    });
    // Indexes: 1 class CArcPoint, 2 p1, 3 class CArcNamed, 4 n1, 5 p2, 6 n2.
    const Bytes expected = concat({
        kPointClass, {0x01, 0, 0, 0, 0x02, 0, 0, 0},  // p1
        kNamedClass, {0x02, 'a', 'b'},                // n1
        {0x01, 0x80, 0x03, 0, 0, 0, 0x04, 0, 0, 0},   // p2: class 1 known
        {0x02, 0x00},                                 // p1 again: object 2
        {0x00, 0x00},                                 // null
        {0x03, 0x80, 0x01, 'c'},                      // n2: class 3 known
    });
    EXPECT_EQ(bytes, expected);

    load(bytes, [](CArchive& ar) {
        CObject* objects[6] = {};
        for (CObject*& o : objects) ar >> o;
        // Four owners for six pointers: objects[3] is the same object as objects[0] and would be
        // deleted twice, and objects[4] is null.
        std::unique_ptr<CObject> own[] = {std::unique_ptr<CObject>(objects[0]), std::unique_ptr<CObject>(objects[1]),
                                          std::unique_ptr<CObject>(objects[2]), std::unique_ptr<CObject>(objects[5])};
        // DYNAMIC_DOWNCAST gives null for an object of another class, so the assertion below
        // checks the class of these objects as well as their presence.
        auto* a = DYNAMIC_DOWNCAST(CArcPoint, objects[0]);
        auto* b = DYNAMIC_DOWNCAST(CArcNamed, objects[1]);
        auto* c = DYNAMIC_DOWNCAST(CArcPoint, objects[2]);
        auto* d = DYNAMIC_DOWNCAST(CArcNamed, objects[5]);
        ASSERT_TRUE(a && b && c && d);
        EXPECT_EQ(a->x, 1);
        EXPECT_EQ(a->y, 2);
        EXPECT_EQ(b->name, "ab");
        EXPECT_EQ(c->x, 3);
        // The pointers are compared, not the values: a back reference must give the very object
        // read before, not an equal copy.
        EXPECT_EQ(objects[3], objects[0]);
        EXPECT_EQ(objects[4], nullptr);
        EXPECT_EQ(d->name, "c");
    });
}

TEST(Archive, ListOfOneClassRepeatsTag8001) {
    // The installed-course list form: count, a new class, then 0x8001 for each further record.
    CArcPoint a(5, 6), b(7, 8);
    Bytes bytes = stored([&](CArchive& ar) {
        // The count is plain data and takes no index, so the class is still index 1 and the second
        // record starts with 0x8001.
        ar.WriteCount(2);
        ar.WriteObject(&a);
        ar.WriteObject(&b);
    });
    EXPECT_EQ(bytes, concat({{0x02, 0x00}, kPointClass, {5, 0, 0, 0, 6, 0, 0, 0}, {0x01, 0x80, 7, 0, 0, 0, 8, 0, 0, 0}}));
}

TEST(Archive, NestedObjectsShareTheIndexCount) {
    CArcHolder outer;
    outer.name = "o";
    // outer deletes inner in its destructor. The raw pointer is kept just to store the same object
    // a second time.
    auto* inner = new CArcPoint(9, 9);
    outer.child = inner;
    CArcPoint later(1, 1);
    // The holder takes its index before its body is written, so what the body adds comes after it:
    // the child's class is 3 and the child 4. A loader has to number them in the same order, or
    // the tags 0x0004 and 0x8003 would lead elsewhere.
    Bytes bytes = stored([&](CArchive& ar) { ar << &outer << inner << &later; });
    // 1 class CArcHolder, 2 outer, 3 class CArcPoint, 4 inner.
    const Bytes expected = concat({
        {0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00}, text("CArcHolder"), {0x01, 'o'},
        kPointClass, {9, 0, 0, 0, 9, 0, 0, 0},
        {0x04, 0x00},                                // inner again
        {0x03, 0x80, 1, 0, 0, 0, 1, 0, 0, 0},        // later: class 3 known
    });
    EXPECT_EQ(bytes, expected);

    load(bytes, [](CArchive& ar) {
        CArcHolder* holder = nullptr;
        CObject* again = nullptr;
        CArcPoint* third = nullptr;
        ar >> holder >> again >> third;
        // The holder deletes its child, and again is that child, so again gets no owner of its
        // own.
        std::unique_ptr<CArcHolder> own(holder);
        std::unique_ptr<CArcPoint> own3(third);
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->name, "o");
        EXPECT_EQ(again, holder->child);
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(third->x, 1);
    });
}

TEST(Archive, IndexesFrom0x7FFFTakeTheBigTag) {
    // 1 class CArcPoint, then points at 2, 3, ...; point k has index k + 2.
    const int count = 0x7FFE;
    // With 0x7FFE points the last index is 0x7FFE - 1 + 2 = 0x7FFF, the first that a word tag
    // cannot hold. The vector gets its full size at once: the points must keep their addresses,
    // since a pointer met again is what turns into a back reference.
    std::vector<CArcPoint> points(count);
    CArcNamed n1("x"), n2("y");
    Bytes bytes = stored([&](CArchive& ar) {
        for (CArcPoint& p : points) ar << &p;
        ar << &points[count - 3];  // index 0x7FFD: still a word
        ar << &points[count - 1];  // index 0x7FFF: the big tag
        ar << &n1 << &n2;          // class CArcNamed at 0x8000, n1 0x8001, n2 names class 0x8000
    });
    // The big tag is the word 0x7FFF followed by a DWORD, whose top bit marks a class. 0x00007FFF
    // is therefore the object at that index, and 0x80008000 names the class at 0x8000. A new class
    // still starts with 0xFFFF, whatever its index.
    const Bytes tail = concat({
        {0xFD, 0x7F},
        {0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x00},
        kNamedClass, {0x01, 'x'},
        {0xFF, 0x7F, 0x00, 0x80, 0x00, 0x80, 0x01, 'y'},
    });
    // Without this check a stream shorter than the tail would put the iterator below before the
    // beginning of bytes, which is undefined.
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(Bytes(bytes.end() - static_cast<long>(tail.size()), bytes.end()), tail);

    load(bytes, [&](CArchive& ar) {
        std::vector<std::unique_ptr<CObject>> own;
        CObject* last = nullptr;
        for (int i = 0; i < count; ++i) {
            CObject* o = nullptr;
            ar >> o;
            own.emplace_back(o);
            last = o;
        }
        CObject *a = nullptr, *b = nullptr, *x = nullptr, *y = nullptr;
        // a and b refer back to points that own already holds; x and y are new objects, so just
        // these two are added to it.
        ar >> a >> b >> x >> y;
        own.emplace_back(x);
        own.emplace_back(y);
        EXPECT_EQ(a, own[count - 3].get());
        EXPECT_EQ(b, last);
        ASSERT_TRUE(x && y);
        EXPECT_EQ(static_cast<CArcNamed*>(y)->name, "y");
    });
}

TEST(Archive, SchemaOfTheFileMustMatchUnlessVersionable) {
    // A null class accepts an object of any class. The delete frees the object should the read
    // succeed against expectation.
    auto read_object = [](CArchive& ar) { delete ar.ReadObject(nullptr); };
    // Schema 7 is set against the 1 that CArcPoint declares. The eight body bytes are complete, so
    // the failure cannot come from short input.
    const Bytes wrongSchema = concat({{0xFF, 0xFF, 0x07, 0x00, 0x09, 0x00}, text("CArcPoint"), Bytes(8, 0)});
    EXPECT_EQ(archive_failure(wrongSchema, read_object), CArchiveException::badSchema);

    // Schema 2 of a versionable class: both objects of it see schema 2.
    const Bytes older = concat({{0xFF, 0xFF, 0x02, 0x00, 0x0D, 0x00}, text("CArcVersioned"), {0x11, 0x00},
                                {0x01, 0x80, 0x22, 0x00}});
    load(older, [](CArchive& ar) {
        std::unique_ptr<CObject> a(ar.ReadObject(RUNTIME_CLASS(CArcVersioned)));
        // The second object carries nothing but the class tag 0x8001. Its schema 2 has to come
        // from what the archive kept when it read the class record of the first.
        std::unique_ptr<CObject> b(ar.ReadObject(RUNTIME_CLASS(CArcVersioned)));
        auto* va = static_cast<CArcVersioned*>(a.get());
        auto* vb = static_cast<CArcVersioned*>(b.get());
        EXPECT_EQ(va->loadedSchema, 2u);
        EXPECT_EQ(va->first, 0x11);
        EXPECT_EQ(vb->loadedSchema, 2u);
        EXPECT_EQ(vb->first, 0x22);
        // Both objects are finished, so there is no schema to report, and that reads as the
        // largest UINT.
        EXPECT_EQ(ar.GetObjectSchema(), static_cast<UINT>(-1));
    });

    CArcVersioned current;
    current.first = 1;
    current.second = 2;
    Bytes bytes = stored([&](CArchive& ar) { ar << &current; });
    // The flag is not part of the stored schema.
    EXPECT_EQ(bytes, concat({{0xFF, 0xFF, 0x03, 0x00, 0x0D, 0x00}, text("CArcVersioned"), {1, 0, 2, 0}}));
    // The stored schema 3 makes Serialize read the second field as well, which the schema 2 stream
    // above did not have.
    load(bytes, [](CArchive& ar) {
        std::unique_ptr<CObject> o(ar.ReadObject(nullptr));
        auto* v = static_cast<CArcVersioned*>(o.get());
        EXPECT_EQ(v->loadedSchema, 3u);
        EXPECT_EQ(v->second, 2);
    });
}

TEST(Archive, DamagedObjectStreamsThrowTheFrameworksCauses) {
    // No class is asked for here, so a refusal comes from the stream itself; read_point adds a
    // demand that the class in the stream can fail.
    auto read_any = [](CArchive& ar) { delete ar.ReadObject(nullptr); };
    auto read_point = [](CArchive& ar) { delete ar.ReadObject(RUNTIME_CLASS(CArcPoint)); };
    struct Case {
        const char* what;
        Bytes bytes;
        std::function<void(CArchive&)> read;
        int cause;
    };
    // The streams are kept whole up to the damage, so that the cause belongs to that fault. The
    // name cases show it: five letters that name no class, a length of 64 with all 64 letters
    // present, and a length of 9 with four letters there. The first two are badClass, the last
    // endOfFile.
    const Case cases[] = {
        {"unknown class", concat({{0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00}, text("CNope")}), read_any,
         CArchiveException::badClass},
        {"class not derived from the one asked for", concat({kNamedClass, {0x00}}), read_point,
         CArchiveException::badClass},
        {"class that is not serial", concat({{0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00}, text("CArcDynamicOnly")}),
         read_any, CArchiveException::badClass},
        {"class name longer than any class", concat({{0xFF, 0xFF, 0x01, 0x00, 0x40, 0x00}, Bytes(64, 'A')}),
         read_any, CArchiveException::badClass},
        {"class name cut short", concat({{0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}, text("CArc")}), read_any,
         CArchiveException::endOfFile},
        {"object body cut short", concat({kPointClass, {0x01, 0x00}}), read_any, CArchiveException::endOfFile},
        {"nothing at all", {}, read_any, CArchiveException::endOfFile},
        {"back reference to nothing", {0x05, 0x00}, read_any, CArchiveException::badIndex},
        {"class reference to nothing", {0x01, 0x80}, read_any, CArchiveException::badIndex},
        {"class reference to index 0", {0x00, 0x80}, read_any, CArchiveException::badIndex},
        // Index 1 is a class, 2 the point: a back reference must not name the class,
        // and a class reference must not name the point.
        {"back reference to a class", concat({kPointClass, Bytes(8, 0), {0x01, 0x00}}),
         [](CArchive& ar) { delete ar.ReadObject(nullptr); ar.ReadObject(nullptr); }, CArchiveException::badIndex},
        {"class reference to an object", concat({kPointClass, Bytes(8, 0), {0x02, 0x80}}),
         [](CArchive& ar) { delete ar.ReadObject(nullptr); ar.ReadObject(nullptr); }, CArchiveException::badIndex},
        {"big tag cut short", {0xFF, 0x7F, 0x01}, read_any, CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bytes and the reader go together: the two cases of mixed-up references read a good
        // point first and reach the bad tag with their second ReadObject.
        EXPECT_EQ(archive_failure(c.bytes, c.read), c.cause);
    }
}

TEST(Archive, BackReferenceOfTheWrongKindIsBadClass) {
    CArcNamed n("n");
    Bytes bytes = stored([&](CArchive& ar) { ar << &n << &n; });
    EXPECT_EQ(archive_failure(bytes,
                              [](CArchive& ar) {
                                  // first keeps the object alive while the second read finds it by
                                  // its index, and frees it when the exception passes through.
                                  std::unique_ptr<CObject> first(ar.ReadObject(nullptr));
                                  // The index is valid, but it leads to a CArcNamed where a
                                  // CArcPoint is asked for. That is badClass, unlike an index that
                                  // leads to no object at all, which is badIndex.
                                  ar.ReadObject(RUNTIME_CLASS(CArcPoint));
                              }),
              CArchiveException::badClass);
}

TEST(Archive, AnObjectWhoseBodyFailsIsFreedAndLaterReferencesAreNull) {
    // A holder whose child is cut short: the holder and the half-read child are
    // freed (the sanitiser build sees any leak).
    CArcHolder holder;
    holder.name = "h";
    holder.child = new CArcPoint(1, 2);
    Bytes bytes = stored([&](CArchive& ar) { ar << &holder; });
    // The stream ends with the child's two ints, eight bytes. Taking three away leaves x whole and
    // one byte of y, so the read fails inside the child while the holder's own Serialize is still
    // running.
    bytes.resize(bytes.size() - 3);
    // ReadObject throws before it returns a pointer, so this delete is not reached and the lambda
    // has nothing it could free.
    EXPECT_EQ(archive_failure(bytes, [](CArchive& ar) { delete ar.ReadObject(nullptr); }),
              CArchiveException::endOfFile);
}

TEST(Archive, ClassesAloneWithSerializeClassAndReadClass) {
    Bytes bytes = stored([](CArchive& ar) {
        // SerializeClass follows the direction of the archive, writing here and reading in the
        // load below. The first mention of the class writes its full record, and WriteClass then
        // needs just the tag 0x8001.
        ar.SerializeClass(RUNTIME_CLASS(CArcPoint));
        ar.WriteClass(RUNTIME_CLASS(CArcPoint));
    });
    EXPECT_EQ(bytes, concat({kPointClass, {0x01, 0x80}}));
    load(bytes, [](CArchive& ar) {
        ar.SerializeClass(RUNTIME_CLASS(CArcPoint));
        // Reading a class alone also makes its schema available, before any object of it is read.
        EXPECT_EQ(ar.GetObjectSchema(), 1u);
        EXPECT_EQ(ar.ReadClass(), RUNTIME_CLASS(CArcPoint));
    });
    // An object tag where a class is expected.
    EXPECT_EQ(archive_failure({0x00, 0x00}, [](CArchive& ar) { ar.ReadClass(); }), CArchiveException::badIndex);
}

TEST(Archive, WritingAClassThatIsNotSerialIsRefused) {
    CArcDynamicOnly o;
    // Tells a refusal from a store that quietly succeeds, since in that case no handler would run.
    bool refused = false;
    try {
        stored([&](CArchive& ar) { ar << &o; });
    } catch (CNotSupportedException* e) {
        refused = true;
        // The framework throws exceptions by pointer, and whoever catches one has to release it
        // with Delete.
        e->Delete();
    }
    EXPECT_TRUE(refused);
}

TEST(Archive, DirectionIsChecked) {
    CMemFile file;
    CArchive storing(&file, CArchive::store);
    try {
        DWORD d;
        storing >> d;
        ADD_FAILURE() << "read from a storing archive";
    } catch (CArchiveException* e) {
        // The cause describes the archive, not the attempt: reading from a storing archive reports
        // writeOnly, and writing to a loading one below reports readOnly.
        EXPECT_EQ(e->m_cause, CArchiveException::writeOnly);
        e->Delete();
    }
    EXPECT_TRUE(storing.IsStoring());
    storing.Abort();

    BYTE one = 1;
    // The file works on the caller's byte, so one has to outlive both input and loading.
    CMemFile input(&one, 1);
    CArchive loading(&input, CArchive::load);
    EXPECT_TRUE(loading.IsLoading());
    EXPECT_EQ(loading.GetFile(), &input);
    try {
        loading << static_cast<BYTE>(1);
        ADD_FAILURE() << "write to a loading archive";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::readOnly);
        e->Delete();
    }
}

TEST(Archive, FlushWhileLoadingGivesUnreadBytesBackToTheFile) {
    Bytes bytes = {1, 2, 3, 4, 5, 6};
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    BYTE b;
    ar >> b >> b;
    // However far the archive has read ahead into its buffer, Flush must move the file back to
    // what the caller has consumed. Two of six bytes were taken, so the position is 2.
    ar.Flush();
    EXPECT_EQ(file.GetPosition(), 2u);
}

TEST(Archive, StoredBytesReachTheFileOnlyAtFlushOrClose) {
    CMemFile file;
    CArchive ar(&file, CArchive::store, 512);
    // 128 values of four bytes fill the 512-byte buffer exactly.
    for (DWORD i = 0; i < 128; ++i) ar << i;
    EXPECT_EQ(file.GetLength(), 0u);  // 512 bytes: the buffer is full, not yet out
    // This value finds no room, so the full buffer goes out first and its own four bytes stay
    // behind. Close writes them, which makes 516, and lets go of the file.
    ar << static_cast<DWORD>(128);
    EXPECT_EQ(file.GetLength(), 512u);
    ar.Close();
    EXPECT_EQ(file.GetLength(), 516u);
    EXPECT_EQ(ar.GetFile(), nullptr);
}

TEST(Archive, TextLines) {
    // WriteString puts out the characters alone, with neither a length before them nor a zero
    // after them, unlike the << operator for a CString.
    Bytes bytes = stored([](CArchive& ar) { ar.WriteString("one\r\ntwo\nthree"); });
    EXPECT_EQ(bytes, text("one\r\ntwo\nthree"));
    load(bytes, [](CArchive& ar) {
        CString line;
        EXPECT_TRUE(ar.ReadString(line));
        EXPECT_EQ(line, "one");
        char buf[3];
        // The size counts the terminating zero, so two characters are taken. The rest of the line
        // stays in the archive, and the next read gives "o".
        EXPECT_EQ(ar.ReadString(buf, 3), buf);
        EXPECT_STREQ(buf, "tw");
        EXPECT_TRUE(ar.ReadString(line));
        EXPECT_EQ(line, "o");
        EXPECT_TRUE(ar.ReadString(line));
        // A last line without a line end still counts as a line. Just the read after it reports
        // the end, as FALSE or as a null pointer.
        EXPECT_EQ(line, "three");
        EXPECT_FALSE(ar.ReadString(line));
        EXPECT_EQ(ar.ReadString(buf, 3), nullptr);
    });
}

}  // namespace
