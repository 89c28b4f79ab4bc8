// The three server operations end to end against scripted servers, with what survives each failure.
#include "tests/support/free_port.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"

#include "base/failure.h"
#include "server_link/part_file.h"
#include "server_link/server_operations.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <filesystem>

namespace lumadesk {
namespace {

using testing::ClosedPort;
using testing::ReadFile;
using testing::ScriptedServer;
using testing::TempFolder;
using testing::WriteFile;
using Ending = ScriptedServer::Ending;
using namespace std::chrono_literals;

// The port goes in as text because the operations parse it themselves, so a test can put something
// there that is not a number.
ServerSettings settingsFor(int port) {
    return {.host = "127.0.0.1", .portText = std::to_string(port), .workstationId = "idpostaz_"};
}

// Hands back the message of a thrown Failure so that tests can compare exact text. An action that
// completes gives "no failure", which then shows as a mismatch; other exception types are not
// caught here and fail the test through GoogleTest.
std::string failureText(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "no failure";
}

TEST(RequestScan, SendsTheWorkstationIdAndReturnsTheReplyLine) {
    ScriptedServer server({{.reply = "Scansione avviata\r\n"}, {.reply = "\r\n"}});
    TcpClient client;
    auto settings = settingsFor(server.port());
    EXPECT_EQ(RequestScan(client, settings), "Scansione avviata");
    EXPECT_EQ(server.command(0), "SCN:idpostaz_\r\n");
    // Four bytes of "SCN:", nine of the id and two of CR LF make 15, so no padding or terminating
    // zero goes out with the command.
    EXPECT_EQ(server.command(0)->size(), 15u);
    EXPECT_FALSE(client.IsConnected());

    // An empty id is not refused: the command shrinks to its prefix, and an empty reply line is a
    // valid answer.
    settings.workstationId = "";
    EXPECT_EQ(RequestScan(client, settings), "");
    EXPECT_EQ(server.command(1), "SCN:\r\n");
}

TEST(RefreshImageList, FillsTheListInTheServersOrder) {
    // The space before the first name is dropped but the one before c.bmp stays, the empty entry
    // between two commas is kept, and the comma at the end adds no fifth entry.
    ScriptedServer server({{.reply = " b.jpg,a.jpg,, c.bmp,\r\n"}});
    TcpClient client;
    ImageList list = {"old.jpg"};
    RefreshImageList(client, settingsFor(server.port()), list);
    EXPECT_EQ(list, (ImageList{"b.jpg", "a.jpg", "", " c.bmp"}));
    EXPECT_EQ(server.command(0), "LST:\r\n");
    EXPECT_FALSE(client.IsConnected());
}

TEST(RefreshImageList, OldEntriesSurviveOnlyFailuresBeforeTheRequest) {
    TcpClient client;
    ImageList list = {"old.jpg"};
    auto refused = settingsFor(ClosedPort());
    EXPECT_EQ(failureText([&] { RefreshImageList(client, refused, list); }),
              "Socket Error # 10061\r\nConnection refused.");
    EXPECT_EQ(list, ImageList{"old.jpg"});

    auto badPort = settingsFor(1);
    badPort.portText = "porta";
    EXPECT_EQ(failureText([&] { RefreshImageList(client, badPort, list); }),
              "'porta' is not a valid integer value");
    EXPECT_EQ(list, ImageList{"old.jpg"});

    // Here the request goes out, but the reply ends without a line feed. The list is already
    // cleared by then, so neither old.jpg nor the two names of the unfinished line are left in it.
    ScriptedServer server({{.reply = "a.jpg,b.jpg"}});
    EXPECT_EQ(failureText([&] { RefreshImageList(client, settingsFor(server.port()), list); }),
              "Connection Closed Gracefully.");
    EXPECT_TRUE(list.empty());
}

TEST(Operations, ALeftOverConnectionIsClosedByTheNextOperation) {
    // 20000 bytes without a line feed break the line limit while the connection still stands. The
    // next operation has to close it first, since connecting an open client fails with "Already
    // connected."
    ScriptedServer server({{.reply = std::string(20000, 'x')}, {.reply = "ok\n"}});
    TcpClient client;
    const auto settings = settingsFor(server.port());
    EXPECT_EQ(failureText([&] { RequestScan(client, settings); }), "Max line length exceeded.");
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(RequestScan(client, settings), "ok");
    EXPECT_TRUE(server.clientClosed(0));
}

TEST(Operations, ABadPortTextStillClosesALeftOverConnection) {
    ScriptedServer server({{.reply = "x", .ending = Ending::Reset}});
    TcpClient client;
    auto settings = settingsFor(server.port());
    EXPECT_THROW(RequestScan(client, settings), Failure);
    // A reset, unlike an orderly close, leaves the client marked as connected. Without that state
    // the last check would prove nothing, hence the ASSERT.
    ASSERT_TRUE(client.IsConnected());
    settings.portText = "80a";
    EXPECT_EQ(failureText([&] { RequestScan(client, settings); }),
              "'80a' is not a valid integer value");
    // Holds only if the old connection is closed before the port text is parsed; parsing first
    // would throw with the connection still open.
    EXPECT_FALSE(client.IsConnected());
}

TEST(Operations, SilentServerTimesOut) {
    ScriptedServer server({{.reply = "", .ending = Ending::Silence}});
    TcpClient client({.connect = 2s, .replySilence = 200ms});
    EXPECT_EQ(failureText([&] { RequestScan(client, settingsFor(server.port())); }),
              "Socket Error # 10060\r\nConnection timed out.");
}

// GoogleTest builds a new fixture for each test, so files and open connections do not carry over.
// Within a test, successive fetches share the client.
class FetchSelectedImageTest : public ::testing::Test {
protected:
    TempFolder m_folder;
    TcpClient m_client{ClientTimeouts{.connect = 2s, .replySilence = 2s}};
};

TEST_F(FetchSelectedImageTest, StoresTheReplyUnderTheBareFileName) {
    // The image runs through all 256 byte values, zero, CR and LF among them, and is longer than a
    // reply line may be, so treating it as text would damage or cut it.
    std::string image(70000, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>(i % 256);
    }
    ScriptedServer server({{.reply = image}});
    // The entry goes back to the server unchanged, leading space and folder included, while only
    // the part after the slash names the stored file.
    const auto result = FetchSelectedImage(m_client, settingsFor(server.port()),
                                           std::string(" 2026/scan 1.jpg"), m_folder.path());
    EXPECT_FALSE(result.noSelection);
    EXPECT_EQ(result.storedPath, m_folder.path() / "scan 1.jpg");
    EXPECT_EQ(ReadFile(result.storedPath), image);
    EXPECT_EQ(server.command(0), "PIC: 2026/scan 1.jpg\r\n");
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "scan 1.jpg.part"));
    EXPECT_FALSE(m_client.IsConnected());
}

// A close with no bytes before it counts as a complete image of length zero, so the eleven old
// bytes give way to an empty file.
TEST_F(FetchSelectedImageTest, AnEmptyReplyIsAnEmptyFileAndReplacesTheOldOne) {
    WriteFile(m_folder.path() / "scan.jpg", "old picture");
    ScriptedServer server({{.reply = ""}});
    const auto result =
        FetchSelectedImage(m_client, settingsFor(server.port()), "scan.jpg", m_folder.path());
    EXPECT_TRUE(std::filesystem::exists(result.storedPath));
    EXPECT_EQ(std::filesystem::file_size(result.storedPath), 0u);
}

TEST_F(FetchSelectedImageTest, NothingSelectedTouchesNoConnection) {
    // A closed port: any attempt to connect would end in "Connection refused." instead.
    const auto result =
        FetchSelectedImage(m_client, settingsFor(ClosedPort()), std::nullopt, m_folder.path());
    EXPECT_TRUE(result.noSelection);
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.path()));
}

TEST_F(FetchSelectedImageTest, EntriesWithoutAUsableNameAreRefusedBeforeConnecting) {
    using namespace std::string_literals;
    // The s suffix keeps the bytes after the embedded zero; a plain literal would end at
    // "lumadesk". "images/" has nothing after its slash, and 0x9D decodes to a control character.
    // The closed port proves the order, as a connect attempt would fail with the refused text.
    for (const std::string& entry : {""s, ".."s, "images/"s, "lumadesk"s, "lumadesk\0.jpg"s,
                                     "QT.conf"s, "lumadesk-cli"s, "scan\x9d.jpg"s}) {
        const auto text = failureText([&] {
            FetchSelectedImage(m_client, settingsFor(ClosedPort()), entry, m_folder.path());
        });
        EXPECT_NE(text.find("non è un nome di file valido"), std::string::npos) << text;
    }
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.path()));
}

TEST_F(FetchSelectedImageTest, AResetKeepsTheGoodFileAndEveryReceivedByteInThePartFile) {
    const auto target = m_folder.path() / "scan.jpg";
    WriteFile(target, "the good picture");
    const std::string cut(3000, 'p');
    ScriptedServer server({{.reply = cut, .ending = Ending::Reset}, {.reply = "complete"}});
    const auto settings = settingsFor(server.port());
    EXPECT_EQ(
        failureText([&] { FetchSelectedImage(m_client, settings, "scan.jpg", m_folder.path()); }),
        "Socket Error # 10054\r\nConnection reset by peer.");
    EXPECT_EQ(ReadFile(target), "the good picture");
    const auto partial = ReadFile(m_folder.path() / "scan.jpg.part");
    // A reset can discard bytes that have not been read yet, so the part may hold fewer than 3000.
    // What is there must still be an unbroken beginning of the reply.
    EXPECT_EQ(partial, cut.substr(0, partial.size()));

    // A second fetch of the same image replaces both.
    FetchSelectedImage(m_client, settings, "scan.jpg", m_folder.path());
    EXPECT_EQ(ReadFile(target), "complete");
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "scan.jpg.part"));
}

// With no byte received there is nothing to keep, so unlike the reset above this one must leave
// the folder empty.
TEST_F(FetchSelectedImageTest, ARefusalThatSentNothingLeavesNoPartFile) {
    ScriptedServer server({{.reply = "", .ending = Ending::Reset}});
    EXPECT_EQ(failureText([&] {
                  FetchSelectedImage(m_client, settingsFor(server.port()), "refused.jpg",
                                     m_folder.path());
              }),
              "Socket Error # 10054\r\nConnection reset by peer.");
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.path()));
}

TEST_F(FetchSelectedImageTest, ANameTooLongOnceDecodedIsRefusedBeforeConnecting) {
    // Within 255 bytes on the wire, beyond them in UTF-8: each 0xE0 becomes two bytes.
    for (const std::string& entry : {std::string(128, '\xE0') + ".jpg",
                                     std::string(85, '\x80') + ".jpg", std::string(256, 'a')}) {
        // 128 bytes of 0xE0 decode to 256, and ".jpg" makes 260. 85 bytes of 0x80 decode to euro
        // signs of three bytes each, 255, and ".jpg" makes 259. The 256 plain letters are over the
        // limit without growing.
        const auto text = failureText([&] {
            FetchSelectedImage(m_client, settingsFor(ClosedPort()), entry, m_folder.path());
        });
        EXPECT_NE(text.find("non è un nome di file valido"), std::string::npos) << text;
    }
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.path()));
}

TEST_F(FetchSelectedImageTest, EarlierFailuresLeaveNoMoreThanTheNewestPartFiles) {
    const std::string cut(3000, 'p');
    std::vector<ScriptedServer::Script> scripts(4, {.reply = cut, .ending = Ending::Reset});
    ScriptedServer server(scripts);
    const auto settings = settingsFor(server.port());
    const auto now = std::filesystem::file_time_type::clock::now();
    // A .part another writer holds is never taken, however old.
    PartFile held(m_folder.path() / "held.jpg");
    // At 100 hours this is the oldest part in the folder, so cleaning by age alone would remove it
    // first; only the hold of the open PartFile keeps it.
    std::filesystem::last_write_time(held.partPath(), now - std::chrono::hours(100));
    for (int i = 0; i < 4; ++i) {
        const std::string name = "scan" + std::to_string(i) + ".jpg";
        failureText([&] { FetchSelectedImage(m_client, settings, name, m_folder.path()); });
        const auto part = m_folder.path() / (name + ".part");
        // Sets ages of 10, 9, 8 and 7 hours, so the order does not depend on how fast the loop
        // runs. When scan3 is fetched, scan0 is the oldest of three earlier parts and is the one
        // removed.
        std::filesystem::last_write_time(part, now - std::chrono::hours(10 - i));
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.path())) {
        left.push_back(entry.path().filename().string());
    }
    std::ranges::sort(left);
    // The one just cut, the two newest before it, and the held one.
    EXPECT_EQ(left, (std::vector<std::string>{"held.jpg.part", "scan1.jpg.part", "scan2.jpg.part",
                                              "scan3.jpg.part"}));
}

TEST_F(FetchSelectedImageTest, ALinkPlantedAtThePartNameIsNeverFollowed) {
    const auto victim = m_folder.path() / "victim.txt";
    WriteFile(victim, "keep me");
    // Opening the part name for writing would go through this link and overwrite victim.txt. The
    // fetch has to put a file of its own there and still succeed.
    std::filesystem::create_symlink(victim, m_folder.path() / "scan.jpg.part");
    ScriptedServer server({{.reply = "image bytes"}});
    FetchSelectedImage(m_client, settingsFor(server.port()), "scan.jpg", m_folder.path());
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_EQ(ReadFile(m_folder.path() / "scan.jpg"), "image bytes");
}

TEST_F(FetchSelectedImageTest, AFileThatCannotBeCreatedFailsAfterTheCommandWasSent) {
    const auto missingFolder = m_folder.path() / "missing";
    // With Silence the server does not close, so the connected state checked at the end shows that
    // the fetch itself leaves the connection open when the file cannot be created.
    ScriptedServer server({{.reply = "bytes", .ending = Ending::Silence}});
    const auto text = failureText([&] {
        FetchSelectedImage(m_client, settingsFor(server.port()), "scan.jpg", missingFolder);
    });
    // The image's own path, as the operator knows it, with the system's text.
    EXPECT_EQ(text, "Cannot create file \"" + (missingFolder / "scan.jpg").string() +
                        "\". No such file or directory");
    EXPECT_EQ(server.command(0), "PIC:scan.jpg\r\n");
    EXPECT_TRUE(m_client.IsConnected());
}

TEST_F(FetchSelectedImageTest, ASecondWriterOfTheSameNameFailsAndTheFirstCompletesUntouched) {
    const auto target = m_folder.path() / "scan.jpg";
    WriteFile(target, "the good picture");
    // The open PartFile holds the part name. A fetch of the same image then fails at creating its
    // file, and the message names the final image path, not the part path.
    PartFile first(target);
    first.write("first ", 6);

    ScriptedServer server({{.reply = "second writer's bytes"}});
    EXPECT_EQ(failureText([&] {
                  FetchSelectedImage(m_client, settingsFor(server.port()), "scan.jpg",
                                     m_folder.path());
              }),
              "Cannot create file \"" + target.string() + "\". Resource temporarily unavailable");

    first.write("complete", 8);
    first.commit();
    EXPECT_EQ(ReadFile(target), "first complete");
    EXPECT_FALSE(std::filesystem::exists(first.partPath()));
}

TEST_F(FetchSelectedImageTest, ANameTooLongForTheSuffixIsReceivedUnderAShorterPartName) {
    // 255 bytes is the longest file name; "<name>.part" would not fit.
    const std::string name = std::string(251, 'n') + ".jpg";
    ScriptedServer server({{.reply = "long", .ending = Ending::Reset}, {.reply = "long name"}});
    const auto settings = settingsFor(server.port());
    EXPECT_EQ(failureText([&] { FetchSelectedImage(m_client, settings, name, m_folder.path()); }),
              "Socket Error # 10054\r\nConnection reset by peer.");
    // The name has 251 + 4 = 255 bytes, and the suffix would make 260. The shortened name has to
    // be the same on each call, or the second fetch would leave this part behind.
    const auto part = PartFile::partPathFor(m_folder.path() / name);
    EXPECT_EQ(part.parent_path(), m_folder.path());
    EXPECT_TRUE(std::filesystem::exists(part));

    const auto result = FetchSelectedImage(m_client, settings, name, m_folder.path());
    EXPECT_EQ(ReadFile(result.storedPath), "long name");
    EXPECT_FALSE(std::filesystem::exists(part));
}

TEST(PartFile, AWriteThatWouldEatTheFreeSpaceReserveFailsAndRemovesThePart) {
    TempFolder folder;
    const auto target = folder.path() / "scan.jpg";
    WriteFile(target, "the good picture");
    // A reserve larger than any disk: the first write out hits it, as a full disk would.
    PartFile file(target, std::uint64_t{1} << 62);
    const std::string piece(1024, 'x');
    const auto text = failureText([&] {
        for (int i = 0; i < 1024; ++i) {
            file.write(piece.data(), piece.size());
        }
    });
    EXPECT_EQ(text,
              "Cannot write file \"" + file.partPath().string() + "\". No space left on device");
    // Unlike a reset, which keeps the part, running into the reserve removes it, and the old image
    // stays as it was.
    EXPECT_FALSE(std::filesystem::exists(file.partPath()));
    EXPECT_EQ(ReadFile(target), "the good picture");
}

TEST(PartFile, ALeftoverNobodyHoldsIsReplacedAndHardLinksAreNeverWrittenThrough) {
    TempFolder folder;
    const auto target = folder.path() / "scan.jpg";
    const auto victim = folder.path() / "victim.txt";
    WriteFile(victim, "keep me");
    // Both names now lead to the same content, so truncating or writing the existing part would
    // change victim.txt. The leftover must be unlinked and a new file made in its place.
    std::filesystem::create_hard_link(victim, PartFile::partPathFor(target));
    PartFile file(target);
    file.write("new", 3);
    file.commit();
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_EQ(ReadFile(target), "new");
}

} // namespace
} // namespace lumadesk
