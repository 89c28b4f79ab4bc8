// Windows-1252 on the wire, UTF-8 on our side: the conversions, and what the operations send.
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"

#include "server_link/server_operations.h"
#include "server_link/wire_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lumadesk {
namespace {

using namespace std::string_literals;
using testing::ReadFile;
using testing::ScriptedServer;
using testing::TempFolder;

TEST(WireText, DecodesWindows1252) {
    EXPECT_EQ(DecodeWireText("perch\xe9 \x80 \x93x\x94 \x9f \xff"), "perché € “x” Ÿ ÿ");
    EXPECT_EQ(DecodeWireText("a\0\x1b\x7f"s), "a\0\x1b\x7f"s);
    // The five bytes Windows-1252 leaves undefined are the C1 controls of the same number.
    EXPECT_EQ(DecodeWireText("\x81\x8d\x8f\x90\x9d"), "\u0081\u008d\u008f\u0090\u009d");
}

TEST(WireText, EveryByteStringComesBackUnchanged) {
    std::string everyByte;
    for (int value = 0; value < 256; ++value) {
        everyByte.push_back(static_cast<char>(value));
    }
    const std::string text = DecodeWireText(everyByte);
    EXPECT_EQ(EncodeWireTextExactly(text), everyByte);
    EXPECT_EQ(EncodeWireText(text), everyByte);
}

TEST(WireText, WhatWindows1252CannotHold) {
    // The panel's fields: such a character goes out as "?", as Windows sends it.
    EXPECT_EQ(EncodeWireText("città ā 中 😀"), "citt\xe0 ? ? ?");
    EXPECT_EQ(EncodeWireText("bad \xff utf-8 \xe2\x82"), "bad ? utf-8 ??");
    // The command line's arguments: nothing is sent rather than something else.
    EXPECT_EQ(EncodeWireTextExactly("città €"), "citt\xe0 \x80");
    EXPECT_EQ(EncodeWireTextExactly("ā"), std::nullopt);
    EXPECT_EQ(EncodeWireTextExactly("\xe8"), std::nullopt);
}

TEST(WireText, VisibleTextEscapesControlsAndWhatIsNotUtf8) {
    EXPECT_EQ(VisibleText("a\x1b]0;title\x07z"), "a\\x1B]0;title\\x07z");
    EXPECT_EQ(VisibleText("\0\t\r\n\x7f"s), "\\x00\\x09\\x0D\\x0A\\x7F");
    EXPECT_EQ(VisibleText("\t\r\n"s, "\n"), "\\x09\\x0D\n");
    // C1 controls act on some terminals too; printable text of every kind stays.
    EXPECT_EQ(VisibleText("\u009d\u0090x\u009b"), "\\x9D\\x90x\\x9B");
    EXPECT_EQ(VisibleText("caffè € “x” 中"), "caffè € “x” 中");
    EXPECT_EQ(VisibleText("\x9d \xe8 \xe2\x82"), "\\x9D \\xE8 \\xE2\\x82");
}

TEST(WireText, TheScanCommandCarriesTheIdInWindows1252) {
    ScriptedServer server(
        {{.reply = "Scansione di \xabperch\xe9\xbb avviata\r\n"}, {.reply = "\n"}});
    TcpClient client;
    ServerSettings settings{.portText = std::to_string(server.port()), .workstationId = "città"};
    // The reply stays in wire bytes; decoding it is for whoever shows it.
    EXPECT_EQ(RequestScan(client, settings), "Scansione di \xabperch\xe9\xbb avviata");
    EXPECT_EQ(server.command(0), "SCN:citt\xe0\r\n");

    settings.workstationId = "Łódź";
    RequestScan(client, settings);
    EXPECT_EQ(server.command(1), "SCN:?\xf3"
                                 "d?\r\n");
}

TEST(WireText, AListedEntryGoesBackByteForByteAndIsStoredUnderItsText) {
    const std::string entry = "scansioni\\caff\xe8 \x80\x9f.gif";
    ScriptedServer server({{.reply = entry + ",x.jpg\r\n"}, {.reply = "GIF89a"}});
    const ServerSettings settings{.portText = std::to_string(server.port())};
    TempFolder folder;
    TcpClient client;
    ImageList list;
    RefreshImageList(client, settings, list);
    ASSERT_EQ(list, (ImageList{entry, "x.jpg"}));
    const auto result = FetchSelectedImage(client, settings, list.front(), folder.path());
    EXPECT_EQ(server.command(1), "PIC:" + entry + "\r\n");
    EXPECT_EQ(result.storedPath, folder.path() / "caffè \u20ac\u0178.gif");
    EXPECT_EQ(ReadFile(result.storedPath), "GIF89a");
}

} // namespace
} // namespace lumadesk
