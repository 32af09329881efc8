// Damaged archives made from good ones: every read of an entry either
// delivers exactly the bytes that were packed or fails with a reason. The
// archives are written here from the format itself, with stored and
// deflated entries, so that each header can be changed on its own.
#include "dvd_fixture.h"
#include "platform/archive.h"
#include "system/file/ErrorLog.h"
#include "system/file/FileMemory.h"

#include <zlib.h>

#include <cstring>
#include <map>

namespace {

using dvdtest::DvdTest;
namespace Dvd = Hw::Dvd;

void put16(std::string& s, uint16_t v)
{
    s += char(v & 0xFF);
    s += char(v >> 8);
}
void put32(std::string& s, uint32_t v)
{
    put16(s, uint16_t(v));
    put16(s, uint16_t(v >> 16));
}
void set32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
}
void set16(std::string& s, size_t at, uint16_t v)
{
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
}

std::string rawDeflate(const std::string& data)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct Member {
    std::string name;
    std::string data;
    bool deflate = false;
    bool descriptor = false;  // CRC and sizes after the data, zeros in the local header
};

// A ZIP archive as other packers write it, with the offsets of its headers.
struct Zip {
    std::string bytes;
    std::vector<size_t> local;    // local header of each member
    std::vector<size_t> central;  // central record of each member
    size_t end = 0;               // end record
};

Zip makeZip(const std::vector<Member>& members)
{
    Zip zip;
    std::string directory;
    std::vector<size_t> centralAt;
    for (const Member& m : members) {
        const uint32_t crc = uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(m.data.data()), m.data.size()));
        const std::string packed = m.deflate ? rawDeflate(m.data) : m.data;
        const uint16_t flags = m.descriptor ? 0x0008 : 0;
        const uint16_t method = m.deflate ? 8 : 0;
        zip.local.push_back(zip.bytes.size());
        std::string& b = zip.bytes;
        put32(b, 0x04034b50); put16(b, 20); put16(b, flags); put16(b, method); put32(b, 0x5A215A21);
        put32(b, m.descriptor ? 0 : crc);
        put32(b, m.descriptor ? 0 : uint32_t(packed.size()));
        put32(b, m.descriptor ? 0 : uint32_t(m.data.size()));
        put16(b, uint16_t(m.name.size())); put16(b, 4);
        b += m.name;
        put16(b, 0xCAFE); put16(b, 0);  // an extra field of no meaning
        b += packed;
        if (m.descriptor) {
            put32(b, 0x08074b50); put32(b, crc); put32(b, uint32_t(packed.size())); put32(b, uint32_t(m.data.size()));
        }
        centralAt.push_back(directory.size());
        put32(directory, 0x02014b50); put16(directory, 20); put16(directory, 20); put16(directory, flags);
        put16(directory, method); put32(directory, 0x5A215A21); put32(directory, crc);
        put32(directory, uint32_t(packed.size())); put32(directory, uint32_t(m.data.size()));
        put16(directory, uint16_t(m.name.size())); put16(directory, 0); put16(directory, 0); put16(directory, 0);
        put16(directory, 0); put32(directory, 0); put32(directory, uint32_t(zip.local.back()));
        directory += m.name;
    }
    const size_t cd = zip.bytes.size();
    for (size_t at : centralAt) zip.central.push_back(cd + at);
    zip.bytes += directory;
    zip.end = zip.bytes.size();
    std::string& b = zip.bytes;
    put32(b, 0x06054b50); put16(b, 0); put16(b, 0); put16(b, uint16_t(members.size()));
    put16(b, uint16_t(members.size())); put32(b, uint32_t(directory.size())); put32(b, uint32_t(cd)); put16(b, 0);
    return zip;
}

const std::vector<Member> kMembers = {
    {"a.bin", "the first file, stored"},
    {"dir/b.txt", std::string(600, 'b') + "deflated, with a tail", true},
    {"dir/c.dat", "stored behind a data descriptor", false, true},
    {"dir/d.txt", std::string(300, 'd') + "deflated behind a data descriptor", true, true},
};

class ArchiveDamageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::archiveSystemStart()); }
    void TearDown() override
    {
        platform::archiveSystemStop();
        EXPECT_EQ(platform::archiveMountedCount(), 0u);
    }

    // Mounts the image and reads every member whole and in part. Returns
    // how many reads delivered the packed bytes; any read that delivers
    // other bytes, or fails without a reason, is a test failure.
    int readAll(const std::string& image, const std::vector<Member>& members, const std::string& what)
    {
        const std::string path = dir.file("damaged" + std::to_string(serial_++) + ".cpk");
        EXPECT_TRUE(testsupport::writeFile(path, image));
        std::string error;
        const platform::ArchiveId id = platform::archiveMount(path, &error);
        std::filesystem::remove(path);
        if (!id) {
            EXPECT_FALSE(error.empty()) << what;
            return 0;
        }
        int good = 0;
        for (const Member& m : members) {
            // A part first (which checks the whole entry), then the whole.
            if (m.data.size() > 4) {
                std::string part(m.data.size() - 4, '\0');
                std::string why;
                const auto r = platform::archiveRead(id, m.name, 2, part.data(), part.size(), nullptr, &why);
                if (r == platform::ReadResult::Complete)
                    EXPECT_EQ(part, m.data.substr(2, part.size())) << what << " " << m.name;
                else
                    EXPECT_FALSE(why.empty()) << what << " " << m.name;
            }
            std::string got(m.data.size(), '\0');
            std::string why;
            const auto r = platform::archiveRead(id, m.name, 0, got.data(), got.size(), nullptr, &why);
            if (r == platform::ReadResult::Complete) {
                EXPECT_EQ(got, m.data) << what << " " << m.name;
                good += got == m.data;
            } else {
                EXPECT_FALSE(why.empty()) << what << " " << m.name;
            }
        }
        platform::archiveUnmount(id);
        return good;
    }

    testsupport::TempDir dir;
    int serial_ = 0;
};

TEST_F(ArchiveDamageTest, TheGoodArchiveReadsBack)
{
    const Zip zip = makeZip(kMembers);
    EXPECT_EQ(readAll(zip.bytes, kMembers, "good"), int(kMembers.size()));
}

TEST_F(ArchiveDamageTest, EveryByteFlippedInTurnGivesTheBytesOrAFailure)
{
    const Zip zip = makeZip(kMembers);
    int refused = 0;
    for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
        for (size_t at = 0; at < zip.bytes.size(); ++at) {
            std::string image = zip.bytes;
            image[at] = char(image[at] ^ mask);
            const int good = readAll(image, kMembers, "byte " + std::to_string(at) + " ^ " + std::to_string(mask));
            refused += good < int(kMembers.size());
        }
    }
    // Most bytes matter; those that do not (times, extra fields, the version
    // a packer wrote) leave the archive whole.
    EXPECT_GT(refused, int(zip.bytes.size()));
}

TEST_F(ArchiveDamageTest, DamagedDataIsCaughtByTheChecksum)
{
    Zip zip = makeZip(kMembers);
    for (size_t m = 0; m < kMembers.size(); ++m) {
        std::string image = zip.bytes;
        // A byte in the middle of the member's data.
        const size_t data = zip.local[m] + 30 + kMembers[m].name.size() + 4;
        const size_t next = m + 1 < kMembers.size() ? zip.local[m + 1] : zip.central[0];
        image[(data + next) / 2] ^= 0x20;
        EXPECT_EQ(readAll(image, kMembers, kMembers[m].name), int(kMembers.size()) - 1) << kMembers[m].name;
    }
}

TEST_F(ArchiveDamageTest, HeadersThatDisagreeAreRefused)
{
    const Zip zip = makeZip(kMembers);
    struct Case {
        std::string what;
        std::string image;
    };
    std::vector<Case> cases;
    auto changed = [&](const std::string& what, auto edit) {
        std::string image = zip.bytes;
        edit(image);
        cases.push_back({what, image});
    };
    // The directory points at another member's header, or two at one.
    changed("first entry points at the second header", [&](std::string& s) { set32(s, zip.central[0] + 42, uint32_t(zip.local[1])); });
    changed("two entries point at one header", [&](std::string& s) { set32(s, zip.central[2] + 42, uint32_t(zip.local[0])); });
    changed("swapped headers", [&](std::string& s) {
        set32(s, zip.central[1] + 42, uint32_t(zip.local[2]));
        set32(s, zip.central[2] + 42, uint32_t(zip.local[1]));
    });
    // Sizes and checksums changed in one header only.
    for (size_t m : {size_t(0), size_t(1)}) {
        for (auto [field, offsetLocal, offsetCentral] : {std::tuple{"crc", 14, 16}, {"packed size", 18, 20}, {"size", 22, 24}}) {
            const std::string name = kMembers[m].name + " " + field;
            changed(name + " +1 in the local header", [&](std::string& s) {
                uint32_t v;
                std::memcpy(&v, &s[zip.local[m] + offsetLocal], 4);
                set32(s, zip.local[m] + offsetLocal, v + 1);
            });
            changed(name + " +1 in the directory", [&](std::string& s) {
                uint32_t v;
                std::memcpy(&v, &s[zip.central[m] + offsetCentral], 4);
                set32(s, zip.central[m] + offsetCentral, v + 1);
            });
            changed(name + " -1 in the directory", [&](std::string& s) {
                uint32_t v;
                std::memcpy(&v, &s[zip.central[m] + offsetCentral], 4);
                set32(s, zip.central[m] + offsetCentral, v - 1);
            });
        }
        changed(kMembers[m].name + " method in one header", [&](std::string& s) { set16(s, zip.local[m] + 8, m ? 0 : 8); });
        changed(kMembers[m].name + " flags in one header", [&](std::string& s) { set16(s, zip.central[m] + 8, 0x0008); });
        changed(kMembers[m].name + " name in one header", [&](std::string& s) { s[zip.local[m] + 30] ^= 0x20; });
        changed(kMembers[m].name + " extra length", [&](std::string& s) { set16(s, zip.local[m] + 28, 2); });
    }
    // A deflated size no packed stream of that length can give: refused before
    // any reader sizes a buffer by it.
    changed("deflated size beyond what deflate can expand to", [&](std::string& s) {
        set32(s, zip.central[1] + 24, 0xF0000000u);
        set32(s, zip.local[1] + 22, 0xF0000000u);
    });
    for (const Case& c : cases) {
        // Either refused at the mount or at the member's read; never wrong bytes.
        EXPECT_LT(readAll(c.image, kMembers, c.what), int(kMembers.size())) << c.what;
    }
}

TEST_F(ArchiveDamageTest, ZipSixtyFourEncryptionAndOtherMethodsSayWhy)
{
    const Zip zip = makeZip({{"a.bin", "data"}});
    auto refusal = [&](std::string image) {
        std::string why;
        EXPECT_FALSE(platform::archiveCheckImage(image.data(), image.size(), &why));
        return why;
    };
    // A ZIP64 end record and its locator between the directory and the end.
    std::string zip64 = zip.bytes.substr(0, zip.end);
    const size_t record = zip64.size();
    put32(zip64, 0x06064b50);
    zip64 += std::string(8 + 2 + 2 + 4 + 4 + 8 + 8, '\0');
    put32(zip64, uint32_t(zip.bytes.size() - zip.end - 22 + (zip.end - zip.central[0])));
    zip64 += std::string(4 + 8, '\0');
    put32(zip64, 0x07064b50);
    put32(zip64, 0);
    put32(zip64, uint32_t(record));
    put32(zip64, 0);
    put32(zip64, 1);
    zip64 += zip.bytes.substr(zip.end);
    EXPECT_NE(refusal(zip64).find("ZIP64"), std::string::npos) << refusal(zip64);

    // An entry that defers its sizes to a ZIP64 field of the local header.
    std::string zip64Entry = zip.bytes;
    set32(zip64Entry, zip.local[0] + 18, 0xFFFFFFFFu);
    set32(zip64Entry, zip.local[0] + 22, 0xFFFFFFFFu);
    EXPECT_NE(refusal(zip64Entry).find("ZIP64 is not supported"), std::string::npos) << refusal(zip64Entry);

    std::string encrypted = zip.bytes;
    set16(encrypted, zip.central[0] + 8, 1);
    set16(encrypted, zip.local[0] + 6, 1);
    EXPECT_NE(refusal(encrypted).find("encryption is not supported"), std::string::npos) << refusal(encrypted);

    const Zip deflated = makeZip({{"z.txt", std::string(5000, 'z'), true}});
    std::string bomb = deflated.bytes;
    set32(bomb, deflated.central[0] + 24, 0xF0000000u);
    set32(bomb, deflated.local[0] + 22, 0xF0000000u);
    EXPECT_NE(refusal(bomb).find("claims more bytes than its compressed data can hold"), std::string::npos)
        << refusal(bomb);

    const std::map<uint16_t, std::string> methods = {
        {12, "bzip2"}, {14, "LZMA"}, {9, "Deflate64"}, {93, "Zstandard"}, {77, "unknown compression method 77"}};
    for (const auto& [method, says] : methods) {
        std::string image = zip.bytes;
        set16(image, zip.central[0] + 10, method);
        set16(image, zip.local[0] + 8, method);
        EXPECT_NE(refusal(image).find(says), std::string::npos) << method << ": " << refusal(image);
    }
}

// The file layer sees a damaged entry as a failed read, with the reason in
// the error log, and an archive inside an archive is checked as a whole.
class ArchiveDamageDvdTest : public DvdTest {};

TEST_F(ArchiveDamageDvdTest, AFailedChecksumIsAFailedReadWithAReason)
{
    const std::string inner = dvdtest::zipImage({{"nested.bin", "nested data"}});
    Zip zip = makeZip({{"good.bin", "good bytes"}, {"bad.bin", "these bytes will be damaged"}, {"inner.cpk", inner}});
    zip.bytes[zip.local[1] + 30 + 7 + 4 + 3] ^= 1;
    zip.bytes[zip.local[2] + 30 + 9 + 4 + inner.size() / 2] ^= 1;  // inside the inner archive
    dvdtest::putFile(root, "data000.cpk", zip.bytes);
    ASSERT_TRUE(start());
    ASSERT_NE(Dvd::bindArchive("data000.cpk", 0), nullptr);

    void* buffer = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(Dvd::readFile(&buffer, &size, "good.bin", nullptr, 16, 0));
    EXPECT_EQ(std::string(static_cast<char*>(buffer), size), "good bytes");
    Hw::FileMemory::release(buffer);

    Hw::cErrorLog::instance().clear();
    EXPECT_FALSE(Dvd::readFile(&buffer, &size, "bad.bin", nullptr, 16, 0));
    EXPECT_EQ(buffer, nullptr);
    const Hw::cErrorLog::Record* said = Hw::cErrorLog::instance().newestRecord(0);
    ASSERT_NE(said, nullptr);
    EXPECT_NE(std::string(said->text).find("(CRC-32 mismatch): bad.bin"), std::string::npos) << said->text;

    // An asynchronous read fails and waits for its retry; it never completes.
    char out[64] = {};
    const uint32_t id = Dvd::readFileIntoAsync(nullptr, out, sizeof out, "bad.bin", 0);
    ASSERT_NE(id, 0u);
    frame();
    frame();
    Hw::cDvdRead* r = Dvd::findRead(id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->state(), Hw::cDvdRead::kIdle);
    EXPECT_EQ(r->retryCountdown(), 60u);
    Dvd::cancelRead(id);
    frame();
    EXPECT_FALSE(Dvd::isReading(id));

    EXPECT_EQ(Dvd::bindArchivePath("inner.cpk", 1), nullptr);
    EXPECT_NE(Dvd::lastBindError().find("(CRC-32 mismatch): inner.cpk"), std::string::npos) << Dvd::lastBindError();
}

}  // namespace
