// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpus of the fuzz targets: datagrams, frames and packets built by the
// protocol core's own builders, the byte examples of the protocols, sample files, and the inputs
// that once broke a parser (named regress-*). Run: fuzz_make_seeds fuzz/corpus
#include "GbkCodec.h"
#include "ParamBlocks.h"
#include "SerialFrames.h"
#include "UdpDatagrams.h"
#include "UpgradePackets.h"
#include "XaBody.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace p7;
namespace fs = std::filesystem;

namespace {

// Builds inputs in memory and writes them as files, one directory per fuzz target. main stores its
// argument in root and then runs one function per target. Each of those hands a target, a seed
// name and the bytes to put, which joins them into a path under root, so root must be set before
// the first put. samplePage supplies the page values that both the datagram and the serial seeds
// start from. A second run overwrites files of the same name and leaves others in the directory
// alone.
fs::path root;

// Binary mode keeps the \r\n pairs and zero bytes of a seed as given. Truncation means that a name
// used twice for one target keeps only the later bytes.
void put(const char* target, const std::string& name, const std::string& bytes)
{
    const fs::path dir = root / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << bytes;
}

void put(const char* target, const std::string& name, const Bytes& bytes)
{
    put(target, name, std::string(bytes.begin(), bytes.end()));
}

// Takes ints so that hex literals need no cast. Only the low 8 bits of each survive: 0x1FF would
// be stored as 0xFF.
Bytes bytesOf(std::initializer_list<int> list)
{
    Bytes out;
    for (int b : list)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

XbPageValues samplePage()
{
    XbPageValues page;
    page.Base.StaticIP = "192.168.0.7";
    page.Base.SubnetMask = "255.255.255.0";
    page.Base.GatewayIP = "192.168.0.1";
    page.Base.HTTPServerPort = "80";
    page.Base.LocationURLPort = "1900";
    page.Base.ModName = "XB-Module";
    page.Base.Username = "admin";
    page.Base.Password = "admin";
    page.Base.UserMAC = "FF FF FF FF FF FF";
    page.Port.WorkMode = 1;
    return page;
}

void datagrams()
{
    const char* t = "datagram";
    // The read command below names the same six bytes as text, so the search replies and that
    // command speak of one module.
    const std::array<std::uint8_t, 6> mac = {0x00, 0x11, 0xAA, 0xBB, 0xCC, 0x0F};
    put(t, "search-request", udp::BuildSearchRequest());
    put(t, "search-reply-xb", *udp::BuildSearchReply("192.168.0.7", mac, 2002, "Line-3"));
    put(t, "search-reply-old", *udp::BuildSearchReply("5.6.7.8", mac, 2001, "an old module"));
    put(t, "read-command", *udp::BuildCommand(CmdReadParam, "00 11 AA BB CC 0F", "admin", "admin"));
    put(t, "answer-ack", udp::BuildAnswer(CmdWriteBase, udp::VerdictAck));
    put(t, "answer-pswd", udp::BuildAnswer(CmdWriteBase, udp::VerdictPswdErr));
    put(t, "answer-unknown", bytesOf({0xFF, 0x01, 0x00, 0x41}));
    put(t, "check-err", udp::BuildCheckErrAnswer(0x3C));
    put(t, "silent-40", Bytes(40, 0));
    put(t, "foreign-193", Bytes(193, 0x55));

    const XbPageValues page = samplePage();
    // The base block comes first and the port block fills the rest. Both builders write straight
    // into reply through the span, and bytes they do not touch stay zero.
    Bytes reply(ParamReplyLen, 0);
    std::span<std::uint8_t> r(reply);
    // If the base block fails, the port block is not tried. Either failure is only reported: the
    // seeds below are still written from whatever reply holds.
    if (!BuildBaseBlock(page, r.first(BaseBlockLen)) || !BuildPortBlock(page, r.subspan(BaseBlockLen)))
        std::fprintf(stderr, "sample page does not build\n");
    put(t, "param-reply", reply);
    put(t, "write-base", *udp::BuildFramedWrite(CmdWriteBase, "001122AABBCC", "admin", "admin",
                                                ByteView(reply).first(BaseBlockLen)));
    Bytes cloud(CloudReplyLen, 0);
    XbPageValues cloudPage = page;
    cloudPage.CloudId = "12345678901234567890";
    cloudPage.CloudPswd = "pass1234";
    if (!BuildCloudBlock(cloudPage, cloud))
        std::fprintf(stderr, "sample cloud does not build\n");
    put(t, "cloud-reply", cloud);
    put(t, "write-cloud", *udp::BuildFramedWrite(CmdWriteCloud, "001122AABBCC", "admin", "admin", cloud));
    // A copy, so that param-reply keeps its valid rate. Index BaseBlockLen + 3 is byte 3 of the
    // port block, and DecodePortParam gives no value when the top bit of that byte is set.
    Bytes bigBaud = reply;
    bigBaud[BaseBlockLen + 3] = 0x80;  // a baud rate that does not fit 32 signed bits
    put(t, "param-reply-baud-top-bit", bigBaud);
}

void serialChunks()
{
    const char* t = "serial_chunk";
    put(t, "read-xb", BuildSerialReadRequest(KindXB));
    put(t, "ack", Bytes{SerAck});
    // The byte example of the XA page: bytes 2-29 and checksum 0xB9.
    const Bytes body = bytesOf({0xC9, 0x00, 0xA8, 0xC0, 0x2A, 0x20, 0x07, 0x00, 0xA8, 0xC0,
                                0x8C, 0x4E, 0xC9, 0x00, 0xA8, 0xC0, 0x01, 0x00, 0xC2, 0x01,
                                0x03, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF});
    // The span has a fixed extent, so body must hold exactly XaBodyLen bytes; a list of another
    // length would make this undefined behaviour.
    Bytes write = BuildXaWriteFrame(std::span<const std::uint8_t, XaBodyLen>(body.data(), XaBodyLen));
    put(t, "xa-write", write);
    // The reply is 32 bytes: two lead bytes, the 28 of the body at 2-29, a zero at 30 and the
    // checksum at 31. The checksum covers 29 bytes from offset 2, that is 2-30, so the zero has to
    // be in place before it is computed.
    Bytes reply = {SerLead, SerReadXA};
    reply.insert(reply.end(), body.begin(), body.end());
    reply.push_back(0x00);
    reply.push_back(CheckSum(ByteView(reply).subspan(2, 29)));
    put(t, "xa-reply", reply);
    Bytes parityOff = reply;
    // 0xF3 has bit 3 clear, so the page gives the byte back as 0x03: bits 4-5 go because parity is
    // off, bits 6-7 go in any case. The checksum is computed again afterwards, since the old one
    // would have the reply refused before the format byte is decoded.
    parityOff[2 + xa::SerialFormat] = 0xF3;  // parity kind bits without parity on, bits 6-7 set
    parityOff[31] = CheckSum(ByteView(parityOff).subspan(2, 29));
    put(t, "xa-reply-format-bits", parityOff);
    // The base block takes 67 bytes from offset 2 and the port block 63 from offset 69, ending at
    // 131. The bytes around them stay zero, which SplitXbReply accepts because it goes by length
    // alone.
    Bytes xb(XbReplyLen, 0);
    const XbPageValues page = samplePage();
    std::span<std::uint8_t> x(xb);
    (void)BuildBaseBlock(page, x.subspan(2, BaseBlockLen));
    (void)BuildPortBlock(page, x.subspan(69, PortBlockLen));
    put(t, "xb-reply", xb);
    put(t, "xb-base-write",
        BuildXbBaseFrame(std::span<const std::uint8_t, BaseBlockLen>(xb.data() + 2, BaseBlockLen)));
}

void upgradePackets()
{
    using namespace p7::upgrade;
    const char* t = "upgrade_packet";
    // The same MAC as the one fuzz_upgrade_packet.cpp tests wake datagrams against, so the wake
    // seed reaches the rebuild check there.
    const std::array<std::uint8_t, 6> mac = {0xD8, 0xB0, 0x4C, 0x11, 0x22, 0x33};
    const std::array<std::uint8_t, 4> tag = {'X', 'B', '0', '2'};
    put(t, "wake", *BuildWakeDatagram("D8 B0 4C 11 22 33"));
    put(t, "bootp-request", BuildBootpRequest(mac, 0x01020304, tag, 0));
    put(t, "bootp-mismatch", BuildBootpRequest(mac, 7, tag, 1));
    // A request whose file field is not empty: the reply used to keep its tail after the name.
    Bytes filled = BuildBootpRequest(mac, 0x01020304, tag, 0);
    // The first 12 characters equal the boot file name and 26 more follow. The reply must carry
    // zeros from byte 120 on, just where this tail begins.
    const std::string tail = "firmware.binA-boot-file-of-the-request";
    std::copy(tail.begin(), tail.end(), filled.begin() + bootp::File);
    put(t, "regress-bootp-file-field", filled);
    put(t, "tftp-read-request", BuildTftpReadRequest());
    put(t, "tftp-ack", BuildTftpAck(3));
    // 512 bytes is the largest data part: with the 4-byte header it makes 516, the longest
    // datagram ParseDataBlock takes. Block numbers start at 1, as BuildDataBlock returns no value
    // for 0 and the result is dereferenced untested.
    put(t, "tftp-data", *BuildDataBlock(1, Bytes(512, 0xA5)));
    // 65535 is the highest number two bytes can hold, and 17 bytes is short of a full block, which
    // marks the end of a transfer.
    put(t, "tftp-data-final", *BuildDataBlock(65535, Bytes(17, 1)));
    put(t, "address", std::string("192.168.0.7"));
}

void gbkTexts()
{
    const char* t = "gbk";
    put(t, "gbk-chinese", *Utf8ToGbk("模块名称 串口服务器"));
    put(t, "utf8-chinese", std::string("模块名称 串口服务器"));
    put(t, "ascii", std::string("Line-3 192.168.0.7"));
    // 0xC4 opens a two-byte GBK character, but the text ends before its second byte.
    put(t, "truncated", std::string("ab\xC4"));
}

void langFiles()
{
    const char* t = "lang_file";
    // Besides plain entries this holds a line with a single blank, an entry with one text instead
    // of two, one with a field too many, and a last line without a line end.
    const std::string file =
        ";语言文件格式为: 名称|中文|英文，竖线分割，逗号与分号为注释，///为换行，空行自动忽略\r\n"
        " \r\n"
        "lang_btn_Search|搜索设备|Search Device\r\n"
        "lang_Hint_Gateway|局域网的默认网关///一般为192.168.0.1|The default gateway///typically 192.168.0.1\r\n"
        "lang_OnlyEnglish|Just English\r\n"
        "lang_Extra|中|间|Last field";
    put(t, "sample", *Utf8ToGbk(file));
    // Tables that are written and read back: key, Chinese and English cut at zero bytes.
    put(t, "table", std::string("lang_a\0一\r\n二\0one\r\ntwo", 22));
    // The length is given because the text contains zero bytes; without it the string would stop
    // after lang_x. The 12 bytes are 6 + 1 + 2 + 1 + 2.
    put(t, "regress-slash-before-break", std::string("lang_x\0ok\0/\r", 12));
    put(t, "regress-spacer-line", std::string(" \r\nlang_a|x|y\r\n"));
}

void settingsFiles()
{
    const char* t = "settings_file";
    // The path stands before the section because the target also uses the text up to the first \n
    // as the value it sets.
    const std::string file = "/srv/固件/x.bin\r\n[System]\r\nLanguage=1\r\nRealTimeHelp=0\r\n"
                             "LocalCom=/dev/ttyUSB0\r\nXNum=0x3\r\nUserName=user1\r\nPassword=AAAA\r\n"
                             "UpgradeIP=10.77.1.5\r\nUpgradeMAC=00 11 22 33 44 55\r\n"
                             "UpgradeFileName=old.bin\r\n[Other]\r\nKept=yes\r\n";
    put(t, "sample", *Utf8ToGbk(file));
    // An empty first line: the empty password text once reached libsodium as a null buffer.
    put(t, "regress-empty-password", std::string("\n[System]\r\nPassword=\r\n"));
    // The value here is "COM7 " with its blank. The reader cannot give a trailing blank back, so
    // setting it is refused and the old LocalCom must survive the save.
    put(t, "regress-trailing-blank", std::string("COM7 \n[System]\r\nLocalCom=COM1\r\n"));
}

void ctlFields()
{
    const char* t = "ctl_fields";
    // The first byte picks the field by its place among the record fields in name order:
    // 3 ModName, 5 Password, 6 StaticIP, 9 UserMAC, 11 WebPort, 12 BaudRate, 28 CloudId.
    put(t, "number", std::string("\x0c" "115200"));
    // The literal is split after the selector because a hex escape swallows every hex digit that
    // follows: "\x0b010" would be read as one escape.
    put(t, "leading-zero", std::string("\x0b" "010"));  // typed 010, meant ten
    put(t, "address", std::string("\x06" "192.168.0.7"));
    put(t, "mac", std::string("\x09" "00:11:22:AA:BB:CC"));
    put(t, "text", std::string("\x03" "模块 Line-3"));
    put(t, "secret-too-long", std::string("\x05" "secret-too-long"));
    put(t, "cloud-id", std::string("\x1c" "ABC"));
    put(t, "profile",
        std::string("{\"base\": {\"ModName\": \"Line-3\", \"WebPort\": 80, \"StaticIP\": \"192.168.0.7\","
                    " \"Password\": \"******\"}, \"port\": {\"BaudRate\": 115200, \"FlowControl\": 1},"
                    " \"cloud\": {\"CloudId\": \"12345678901234567890\"}}"));
    put(t, "profile-fraction", std::string("{\"port\": {\"DataBits\": 7.6}}"));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds DIR\n");
        return 2;
    }
    root = argv[1];
    datagrams();
    serialChunks();
    upgradePackets();
    gbkTexts();
    langFiles();
    settingsFiles();
    ctlFields();
    return 0;
}
