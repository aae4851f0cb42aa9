/*
 * Exercises the registry calls end to end: names, sizes, enumeration, deletion, saving, failed
 * saves and use from several threads. A test makes keys under a root handle, changes them, and
 * compares both the return codes and what reads back. Persistence is checked by calling
 * registry_reset_for_tests() and opening the key again, so that the answer has to come from the
 * hive file. Whether a save took place is seen from the inode of that file, not from its contents.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/platform/registry/registry_fixture.h"

namespace kestrova::test {
namespace {

// The names an enumeration call gives for index 0, 1, ... until ERROR_NO_MORE_ITEMS.
template <class EnumOne>
std::vector<std::string> enumerate(EnumOne enum_one) {
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0;; ++i) {
        // The call overwrites size with the length of the name it found, so the full buffer size
        // has to be given again for each index.
        DWORD size = sizeof name;
        LONG r = enum_one(i, name, &size);
        if (r == ERROR_NO_MORE_ITEMS) break;
        EXPECT_EQ(r, ERROR_SUCCESS);
        // EXPECT_EQ only records the failure. Without this break, a call that kept failing with
        // another code would loop forever.
        if (r != ERROR_SUCCESS) break;
        // On success the size leaves out the NUL, although the buffer must have room for it.
        EXPECT_EQ(size, std::strlen(name));
        names.emplace_back(name, size);
    }
    return names;
}

std::vector<std::string> subkey_names(HKEY key) {
    // The class, time and reserved arguments may be null, so the lambda asks for the name alone
    // and fits the shape enumerate() calls.
    return enumerate([key](DWORD i, char* name, DWORD* size) {
        return RegEnumKeyExA(key, i, name, size, nullptr, nullptr, nullptr, nullptr);
    });
}

std::vector<std::string> value_names(HKEY key) {
    return enumerate([key](DWORD i, char* name, DWORD* size) {
        return RegEnumValueA(key, i, name, size, nullptr, nullptr, nullptr, nullptr);
    });
}

// Names match when their letters agree after upper-casing ASCII and code page
// 1252 letters; anything else is a different name.
TEST_F(RegistryTest, KeyAndValueNamesCompareWithoutCase) {
    // No single byte offset gives the pairs: \xC9 and \xE9 are 0x20 apart, \x8A and \x9A 0x10,
    // \x9F and \xFF 0x60, while \xD7 and \xF7 are 0x20 apart and still differ. Literals such as
    // "\x9A" "a" are split because a hex escape would take the following a as one more digit.
    struct Case {
        const char* created;
        const char* looked_up;
        bool same;
    } cases[] = {
        {"Software\\Talvesk\\Kestrova", "SOFTWARE\\talvesk\\KESTROVA", true},
        {"Ver40", "vEr40", true},
        {"\xC9l\xE8ve", "\xE9L\xC8VE", true},   // Élève / éLÈVE
        {"S\x9C" "ur", "S\x8C" "UR", true},      // Sœur / SŒUR
        {"\x9A" "a\x9E", "\x8A" "A\x8E", true},     // šaž / ŠAŽ
        {"\xFF", "\x9F", true},                  // ÿ / Ÿ
        {"\xC9l\xE8ve", "Eleve", false},         // accents matter
        {"\xF7", "\xD7", false},                 // ÷ and × are not a letter pair
        {"ab", "ab_", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.created) + " / " + c.looked_up);
        // The rows share one registry, since nothing is reset between them. A looked_up name that
        // must be missing therefore must not be created by another row.
        HKEY created = create(HKEY_CURRENT_USER, c.created);
        set_string(created, c.created, "x");
        HKEY opened = nullptr;
        LONG r = RegOpenKeyExA(HKEY_CURRENT_USER, c.looked_up, 0, KEY_READ, &opened);
        EXPECT_EQ(r, c.same ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
        // The same pair is tried as a value name inside the key. The value is two bytes, x and its
        // NUL, and error 2 is ERROR_FILE_NOT_FOUND.
        EXPECT_EQ(query(created, c.looked_up), c.same ? std::string("x", 2) : "<error 2>");
        if (opened) RegCloseKey(opened);
        RegCloseKey(created);
    }
}

TEST_F(RegistryTest, NamesKeepTheCaseFirstGiven) {
    HKEY parent = create(HKEY_CURRENT_USER, "Parent");
    HKEY a = create(parent, "MixedCase");
    HKEY b = nullptr;
    DWORD disposition = 0;
    // The second create differs only in case, so it opens the first key and leaves its stored name
    // as it was.
    ASSERT_EQ(RegCreateKeyExA(parent, "MIXEDCASE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &b, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(subkey_names(parent), std::vector<std::string>{"MixedCase"});

    set_string(a, "Name", "first");
    // Both handles lead to one key: writing NAME through b replaces the data of Name, which a then
    // reads, and adds no second value. The 7 bytes are "second" and its NUL.
    set_string(b, "NAME", "second");
    EXPECT_EQ(value_names(a), std::vector<std::string>{"Name"});
    EXPECT_EQ(query(a, "name"), std::string("second", 7));
    for (HKEY k : {a, b, parent}) RegCloseKey(k);
}

TEST_F(RegistryTest, CreateReportsNewOrExistingAndOpenFindsOnlyExisting) {
    HKEY key = nullptr, again = nullptr, opened = nullptr;
    DWORD disposition = 0;
    // One call makes the whole path A, A\B and A\B\C. The disposition tells only about the last
    // part.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "A\\B\\C", 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "a\\b\\c", 0, nullptr, 0, KEY_WRITE, nullptr, &again, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A\\B\\D", 0, KEY_READ, &opened), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(opened, nullptr);
    // Each root has its own tree, so the A made under the current user does not show up under the
    // local machine.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "A", 0, KEY_READ, &opened), ERROR_FILE_NOT_FOUND);

    // The old calls: an empty sub-key hands back the same handle.
    HKEY same = nullptr;
    EXPECT_EQ(RegOpenKeyA(key, "", &same), ERROR_SUCCESS);
    EXPECT_EQ(same, key);
    // This overwrites same, which held a copy of key. Nothing leaks, because the empty sub-key
    // gave no new handle to close.
    EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "A\\New", &same), ERROR_SUCCESS);
    EXPECT_NE(same, key);
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "a\\new", &opened), ERROR_SUCCESS);
    // key and again name one key but are separate handles: each closes with success, and a handle
    // already closed is refused, as the next line shows.
    for (HKEY k : {key, again, same, opened}) EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    // A predefined root can be passed to RegCloseKey like any other handle and reports success.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(RegistryTest, SizeQueriesAndShortBuffers) {
    HKEY key = create(HKEY_CURRENT_USER, "Sizes");
    set_string(key, "Text", "abc");
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 4u);  // the terminating NUL counts

    char buf[8] = "zzzzzzz";
    // One byte less than the value needs. The call fails but still sets size to the 4 bytes
    // required, so a caller can allocate and try again.
    size = 3;
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "abc");
    // A data buffer without a size pointer is refused, as the call could not know how much fits.
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(buf), nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

    // Only the string types may gain a NUL. "no nul" goes in as 6 bytes and comes back as 7, and
    // an empty REG_SZ comes back as one NUL, while empty REG_BINARY stays empty. REG_DWORD bytes
    // are kept in the order given, low byte first: 78 56 34 12 is 0x12345678.
    struct Case {
        DWORD type;
        std::string given;
        std::string read_back;
    } cases[] = {
        {REG_SZ, std::string("no nul"), std::string("no nul", 7)},  // the NUL is added
        {REG_SZ, std::string(), std::string(1, '\0')},
        {REG_EXPAND_SZ, std::string("%HOME%", 7), std::string("%HOME%", 7)},
        {REG_MULTI_SZ, std::string("a\0bc\0\0", 6), std::string("a\0bc\0\0", 6)},
        {REG_BINARY, std::string("\x00\xFF\x01", 3), std::string("\x00\xFF\x01", 3)},
        {REG_BINARY, std::string(), std::string()},
        {REG_DWORD, std::string("\x78\x56\x34\x12", 4), std::string("\x78\x56\x34\x12", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Every row writes the same value V, so each set has to replace the type as well as the
        // data left by the row before.
        ASSERT_EQ(RegSetValueExA(key, "V", 0, c.type, reinterpret_cast<const BYTE*>(c.given.data()),
                                 static_cast<DWORD>(c.given.size())),
                  ERROR_SUCCESS);
        EXPECT_EQ(query(key, "v", &type), c.read_back);
        EXPECT_EQ(type, c.type);
    }
    // The default value has the empty name; a null name means the same.
    set_string(key, nullptr, "default");
    EXPECT_EQ(query(key, ""), std::string("default", 8));
    // A null pointer with a count of 4 promises bytes that are not there, so the call fails.
    EXPECT_EQ(RegSetValueExA(key, "Bad", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(RegistryTest, SubKeysEnumerateAlphabeticallyValuesInCreationOrder) {
    HKEY key = create(HKEY_CURRENT_USER, "Order");
    // Upper-cased and compared as characters: '_' comes after the letters,
    // É (U+00C9) after them, and Š (U+0160) after É although its byte is smaller.
    for (const char* name : {"beta", "\x8Arot", "Alpha", "_under", "\xC9" "cole", "Zeta", "ecole2"})
        RegCloseKey(create(key, name));
    // '_' is 0x5F, above 'Z' (0x5A) but below 'a' (0x61): comparing lower-cased names would put
    // _under first. Š is byte 8A and É is C9, so comparing raw bytes would swap the last two.
    EXPECT_EQ(subkey_names(key),
              (std::vector<std::string>{"Alpha", "beta", "ecole2", "Zeta", "_under", "\xC9" "cole", "\x8Arot"}));

    for (const char* name : {"b", "A", "c"}) set_dword(key, name, 1);
    EXPECT_EQ(value_names(key), (std::vector<std::string>{"b", "A", "c"}));
    // Deleting A closes the gap and leaves b and c in their order. The second delete finds
    // nothing, which shows that the first one matched without regard to case.
    EXPECT_EQ(RegDeleteValueA(key, "a"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "a"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(value_names(key), (std::vector<std::string>{"b", "c"}));

    // The order is the same after the hive is read back from disk.
    RegCloseKey(key);
    registry_reset_for_tests();
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Order", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(subkey_names(key),
              (std::vector<std::string>{"Alpha", "beta", "ecole2", "Zeta", "_under", "\xC9" "cole", "\x8Arot"}));
    EXPECT_EQ(value_names(key), (std::vector<std::string>{"b", "c"}));
    RegCloseKey(key);
}

TEST_F(RegistryTest, EnumerationBuffersAndKeyInfo) {
    HKEY key = create(HKEY_CURRENT_USER, "Info");
    RegCloseKey(create(key, "Short"));
    RegCloseKey(create(key, "LongerName"));
    set_string(key, "Value", "0123456789");
    set_dword(key, "LongValueName", 7);

    // The maxima are taken separately over all entries: 10 is LongerName, 13 is LongValueName, and
    // 11 is the ten digits of Value plus the NUL, which counts in data though not in names.
    DWORD subkeys = 0, max_sub = 0, values = 0, max_name = 0, max_data = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, &max_sub, nullptr, &values, &max_name,
                               &max_data, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 2u);
    EXPECT_EQ(max_sub, 10u);  // lengths without the NUL
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(max_name, 13u);
    EXPECT_EQ(max_data, 11u);

    char name[16];
    DWORD size = 10;  // "LongerName" needs 11 with its NUL
    EXPECT_EQ(RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    // The older call takes the buffer size by value and does not report a length. 11 is just
    // enough for the ten letters and the NUL. Index 0 is LongerName, although Short was created
    // first, because sub-keys come in alphabetical order.
    EXPECT_EQ(RegEnumKeyA(key, 0, name, 11), ERROR_SUCCESS);
    EXPECT_STREQ(name, "LongerName");
    EXPECT_EQ(RegEnumKeyA(key, 2, name, sizeof name), ERROR_NO_MORE_ITEMS);

    DWORD type = 0;
    BYTE data[4];
    size = sizeof name;
    DWORD data_size = sizeof data;
    // Values come in creation order, so index 0 is Value. Its name fits but its 11 bytes of data
    // do not fit in 4, and data_size returns the size needed.
    EXPECT_EQ(RegEnumValueA(key, 0, name, &size, nullptr, &type, data, &data_size), ERROR_MORE_DATA);
    EXPECT_EQ(data_size, 11u);
    // Both sizes are input and output, so the call before may have changed them. They are set
    // again before the next value is read.
    size = sizeof name;
    data_size = sizeof data;
    EXPECT_EQ(RegEnumValueA(key, 1, name, &size, nullptr, &type, data, &data_size), ERROR_SUCCESS);
    EXPECT_EQ(size, 13u);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(RegEnumValueA(key, 2, name, &size, nullptr, &type, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeleteKeyRefusesKeysWithSubKeys) {
    HKEY key = create(HKEY_CURRENT_USER, "Del\\Child\\Grandchild");
    // Del\Child still holds Grandchild, and deletion does not descend. A tree has to be removed
    // from the bottom up, as the calls below do.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Del\\Child"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Del\\Missing"), ERROR_FILE_NOT_FOUND);
    // The key is deleted although the handle from create() is still open on it. That handle stays
    // valid but reports ERROR_KEY_DELETED, not ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "del\\child\\GRANDCHILD"), ERROR_SUCCESS);
    // A handle to a deleted key answers, but finds nothing.
    EXPECT_EQ(RegQueryValueExA(key, "x", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Del\\Child"), ERROR_SUCCESS);
    // An empty path stands for the root itself, which at this point still holds Del.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    HKEY opened = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Del\\Child", 0, KEY_READ, &opened), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ClassesRootIsUnderLocalMachine) {
    HKEY opened = nullptr;
    // The root handle works before anything exists below it: a lookup there is simply not found,
    // and the create that follows makes what is needed.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".wav", 0, KEY_READ, &opened), ERROR_FILE_NOT_FOUND);
    HKEY key = create(HKEY_CLASSES_ROOT, ".wav");
    set_string(key, "", "soundfile");
    RegCloseKey(key);
    // HKEY_CLASSES_ROOT is another way into SOFTWARE\Classes of the local machine, so a key made
    // through one is found through the other, again without regard to case.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.WAV", 0, KEY_READ, &opened), ERROR_SUCCESS);
    EXPECT_EQ(query(opened, nullptr), std::string("soundfile", 10));
    RegCloseKey(opened);
}

TEST_F(RegistryTest, EveryChangeIsOnDiskWhenTheCallReturns) {
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Talvesk\\Kestrova\\Ver40\\MAIN");
    set_string(key, "StudentLang", "ANG");
    set_dword(key, "Volume", 80);
    HKEY lm = create(HKEY_LOCAL_MACHINE, "System\\Mci");
    set_string(lm, "FriendlyName", "Video");
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    RegCloseKey(key);
    RegCloseKey(lm);
    // A save writes the side file and renames it over the hive, so no .tmp remains after a
    // successful one.
    EXPECT_FALSE(std::filesystem::exists(hive_path() + ".tmp"));

    registry_reset_for_tests();  // as a new process would
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\talvesk\\kestrova\\ver40\\main", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(query(key, "StudentLang"), std::string("ANG", 4));
    // A DWORD is stored low byte first: 80 is 0x50, followed by three zero bytes.
    EXPECT_EQ(query(key, "Volume"), std::string("\x50\0\0\0", 4));
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\Mci", 0, KEY_READ, &lm), ERROR_SUCCESS);
    EXPECT_EQ(query(lm, "FriendlyName"), std::string("Video", 6));
    EXPECT_EQ(registry_load_problem(), "");
    RegCloseKey(key);
    RegCloseKey(lm);
    // The mode must be exactly 0600. The mask keeps the nine permission bits and drops the others,
    // such as set-user-ID.
    EXPECT_EQ(std::filesystem::status(hive_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Start-up sets the same values at every run: only a change rewrites the
// hive (a new file renamed into place).
TEST_F(RegistryTest, AValueSetAgainUnchangedLeavesTheHiveFileAlone) {
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Talvesk\\Kestrova\\Ver40\\MAIN");
    set_string(key, "StudentLang", "ANG");
    set_dword(key, "Volume", 80);
    // A save writes a new file while the old one still exists, so the two cannot share an inode
    // number. A changed number therefore means the hive was replaced, and an equal one that it was
    // left alone.
    auto file_id = [this] {
        struct stat st {};
        EXPECT_EQ(::stat(hive_path().c_str(), &st), 0);
        return st.st_ino;
    };
    const auto written = file_id();
    set_string(key, "StudentLang", "ANG");
    set_dword(key, "Volume", 80);
    EXPECT_EQ(file_id(), written) << "nothing changed, nothing written";
    set_dword(key, "Volume", 81);
    EXPECT_NE(file_id(), written) << "a changed value is saved";
    const std::string ang("ANG", 3);  // the same text without its NUL reads back the same
    EXPECT_EQ(RegSetValueExA(key, "StudentLang", 0, REG_SZ, reinterpret_cast<const BYTE*>(ang.data()), 3),
              ERROR_SUCCESS);
    // Taken after the three-byte write, so the next comparison sees only the change of type.
    const auto again = file_id();
    // The four bytes, ANG and its NUL, are those already stored. Only the type differs, and that
    // alone must cause a save.
    EXPECT_EQ(RegSetValueExA(key, "StudentLang", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>("ANG"), 4),
              ERROR_SUCCESS);
    EXPECT_NE(file_id(), again) << "another type is a change";
    RegCloseKey(key);

    registry_reset_for_tests();
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Talvesk\\Kestrova\\Ver40\\MAIN", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(query(key, "StudentLang"), std::string("ANG", 4));
    EXPECT_EQ(query(key, "Volume"), std::string("\x51\0\0\0", 4));
    RegCloseKey(key);
}

// Start-up's changes are held back and saved once: nothing reaches the disk
// until the last holder ends (or a flush), and then all of it does.
TEST_F(RegistryTest, ChangesHeldBackAreSavedOnceTheLastHolderEnds) {
    HKEY key = create(HKEY_CURRENT_USER, "Held");
    set_string(key, "A", "1");
    auto file_id = [this] {
        struct stat st {};
        EXPECT_EQ(::stat(hive_path().c_str(), &st), 0);
        return st.st_ino;
    };
    const auto before = file_id();
    {
        // Holders work by lifetime and may nest. When inner ends, outer is still alive, so the
        // changes wait. Only the end of outer writes them, both the new A and the added B.
        DeferredSaves outer;
        {
            DeferredSaves inner;
            set_string(key, "A", "2");
            set_dword(key, "B", 5);
        }
        EXPECT_EQ(file_id(), before) << "an outer holder still holds the changes back";
        // Only the disk lags behind. Reads are answered from memory and see the held change at
        // once.
        EXPECT_EQ(query(key, "A"), std::string("2", 2));
    }
    EXPECT_NE(file_id(), before) << "saved when the last holder ended";
    {
        DeferredSaves held;
        set_string(key, "A", "3");
        // Read after A was set to "3", so the difference seen below comes from the flush. The
        // holder is still alive then and has not saved anything.
        const auto kept = file_id();
        EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
        EXPECT_NE(file_id(), kept) << "a flush saves what is held back";
    }
    RegCloseKey(key);

    registry_reset_for_tests();  // as a new process would
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Held", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(query(key, "A"), std::string("3", 2));
    EXPECT_EQ(query(key, "B"), std::string("\x05\0\0\0", 4));
    RegCloseKey(key);
}

TEST_F(RegistryTest, AChangeThatCannotBeSavedIsUndoneAndFails) {
    HKEY key = create(HKEY_CURRENT_USER, "Kept");
    set_string(key, "Old", "old");
    // A folder where the temporary file should go makes every save fail, also for root.
    std::filesystem::create_directory(hive_path() + ".tmp");
    std::string v = "new";
    // The save fails, so the call reports ERROR_CANTWRITE and puts the old data back in memory.
    // Otherwise this process would see "new" while the disk still held "old".
    EXPECT_EQ(RegSetValueExA(key, "Old", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), 4), ERROR_CANTWRITE);
    EXPECT_EQ(query(key, "Old"), std::string("old", 4));
    HKEY fresh = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Fresh", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &fresh, nullptr),
              ERROR_CANTWRITE);
    // A create that cannot be saved gives no handle and takes the new key out of the tree again,
    // so the open below does not find it.
    EXPECT_EQ(fresh, nullptr);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Fresh", 0, KEY_READ, &fresh), ERROR_FILE_NOT_FOUND);

    // The obstacle goes first, then the reset drops what is in memory, so the last check reads the
    // hive file itself and shows that the failed saves did not damage it.
    std::filesystem::remove(hive_path() + ".tmp");
    registry_reset_for_tests();
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Kept", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(query(key, "Old"), std::string("old", 4));
    RegCloseKey(key);
}

TEST_F(RegistryTest, ThreadsChangingTheRegistryAtOnceLoseNothing) {
    constexpr int kThreads = 4, kEach = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, as the loop goes on changing it while the thread runs.
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                HKEY key = nullptr;
                // All threads race to create the same key. One makes it and the others open it,
                // and each gets a handle of its own. A failed ASSERT leaves only this lambda, not
                // the test.
                ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                          nullptr),
                          ERROR_SUCCESS);
                // Names run from t0-0 to t3-19, so no two threads write the same value and a lost
                // update shows up as a missing name.
                set_dword(key, ("t" + std::to_string(t) + "-" + std::to_string(i)).c_str(), static_cast<DWORD>(i));
                RegCloseKey(key);
            }
        });
    }
    // All threads must have ended before the reset, which would otherwise drop the registry while
    // they use it. The count then comes from disk and must be 4 * 20 = 80.
    for (std::thread& t : threads) t.join();
    registry_reset_for_tests();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, static_cast<DWORD>(kThreads * kEach));
    RegCloseKey(key);
}

TEST_F(RegistryTest, BadHandlesAndArguments) {
    HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234568));
    HKEY out = nullptr;
    EXPECT_EQ(RegOpenKeyExA(bogus, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExA(bogus, "x", 0, REG_DWORD, nullptr, 0), ERROR_INVALID_HANDLE);
    // The key x does not exist either, yet the null result pointer decides the error.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "x", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
    // One path part of 256 characters is too long for a key name. The 256-byte buffer in
    // enumerate() has room for 255 and the NUL.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, std::string(256, 'k').c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &out, nullptr),
              ERROR_INVALID_PARAMETER);
    // A null path is a bad argument, unlike the empty path, which gets ERROR_ACCESS_DENIED.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, nullptr), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace kestrova::test
