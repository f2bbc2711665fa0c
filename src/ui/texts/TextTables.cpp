// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextTables.h"

#include "UiText.h"

namespace p7 {

namespace {

// Captions of the main window, its device menu and its three parameter pages.
constexpr CaptionText MainCaptions[] = {
    // Main menu.
    {"mni_File", "lang_Menu_File"},
    {"mni_Pswd", "lang_Menu_Pswd"},
    {"mni_Exit", "lang_Menu_Quit"},
    {"mni_Lang", "lang_Menu_Lang"},
    {"mni_Cn", "lang_Menu_Cn"},
    {"mni_En", "lang_Menu_En"},
    {"mni_Help", "lang_Menu_Help"},
    {"mni_About", "lang_Menu_About"},
    {"mni_Hint", "lang_Menu_Hint"},
    {"mni_Up", "lang_Menu_Version"},
    {"mni_WorkOrder", "lang_Menu_WorkOrder"},
    {"lbl_SelectCom", "lang_lbl_SelectCom"},
    // Device menu.
    {"mni_OpenWeb", "lang_mni_OpenWeb"},
    {"mni_Restart", "lang_mni_Restart"},
    {"mni_FirmwareUp", "lang_mni_FirmwareUp"},
    {"mni_Reset", "lang_mni_Reset"},
    {"mni_CopyTheMac", "lang_mni_CopyTheMac"},
    {"mni_CopeAllMac", "lang_mni_CopeAllMac"},
    // Buttons: the five save buttons share one text.
    {"btn_Search", "lang_btn_Search"},
    {"btn_ComRead", "lang_btn_ComRead"},
    {"btn_ComSet", "lang_btn_ComSet"},
    {"btn_XASet", "lang_btn_ComSet"},
    {"btn_XBNetSet", "lang_btn_ComSet"},
    {"btn_XBComSet", "lang_btn_ComSet"},
    {"btn_XCNetSet", "lang_btn_ComSet"},
    // Tabs and groups.
    {"rztbsht_Net", "lang_rztbsht_Net"},
    {"rztbsht_Com", "lang_rztbsht_Com"},
    {"rztbsht_Log", "lang_rztbsht_Log"},
    {"rztbsht_Hex", "lang_rztbsht_Hex"},
    {"grp_Param", "lang_grp_Param"},
    {"grp_Special", "lang_grp_Special"},
    {"grp_BaseSave", "lang_grp_BaseSave"},
    {"grp_BaseSaveXC", "lang_grp_BaseSave"},
    {"grp_ComParam", "lang_grp_ComParam"},
    {"grp_ComParamXC", "lang_grp_ComParam"},
    // Page captions: XA page, XB page, XC page.
    {"lbl_ModuleWork", "lang_Lbl_WorkMode"},
    {"lbl_WorkMode0", "lang_Lbl_WorkMode"},
    {"lbl_WorkMode0XC", "lang_Lbl_WorkMode"},
    {"lbl_ModuleIP", "lang_lbl_ModuleIP"},
    {"lbl_Mask", "lang_Lbl_SubnetMask"},
    {"lbl_SubnetMask", "lang_Lbl_SubnetMask", true},
    {"lbl_SubnetMaskXC", "lang_Lbl_SubnetMask", true},
    {"lbl_Gateway", "lang_Lbl_Gateway"},
    {"lbl_GatewayIP", "lang_Lbl_Gateway", true},
    {"lbl_GatewayIPXC", "lang_Lbl_Gateway", true},
    {"lbl_BaudRate", "lang_lbl_BaudRate"},
    {"lbl_BaudRate0", "lang_Lbl_Baudrate"},
    {"lbl_BaudRate0XC", "lang_Lbl_Baudrate"},
    {"lbl_PDS", "lang_lbl_PDS"},
    {"lbl_PDS0", "lang_Lbl_PDS"},
    {"lbl_PDS0XC", "lang_Lbl_PDS"},
    {"lbl_ModulePort", "lang_Lbl_LocalPort"},
    {"lbl_LocalPort0", "lang_Lbl_LocalPort"},
    {"lbl_LocalPort0XC", "lang_Lbl_LocalPort"},
    {"lbl_DeIP", "lang_lbl_DeIP"},
    {"lbl_DePort", "lang_Lbl_RemotePort"},
    {"lbl_RemotePort0", "lang_Lbl_RemotePort"},
    {"lbl_RemotePort0XC", "lang_Lbl_RemotePort"},
    {"lbl_ID", "lang_Lbl_DevID"},
    {"lbl_Id3", "lang_Lbl_DevID"},
    {"lbl_Id3XC", "lang_Lbl_DevID"},
    {"lbl_IdTypeXA", "lang_Lbl_DevIDType"},
    {"lbl_IdType", "lang_Lbl_DevIDType"},
    {"lbl_IdTypeXC", "lang_Lbl_DevIDType"},
    {"chk_ConnSendId", "lang_chk_ConnSendId"},
    {"rzchckbx_ConnSendId", "lang_chk_ConnSendId"},
    {"chk_DataWithId", "lang_chk_DataWithId"},
    {"rzchckbx_DataWithId", "lang_chk_DataWithId"},
    {"lbl_LocationURLPort", "lang_Lbl_UPNPPort"},
    {"lbl_LocationURLPortXC", "lang_Lbl_UPNPPort"},
    {"lbl_HTTPServerPort", "lang_Lbl_HTTPPort"},
    {"lbl_HTTPServerPortXC", "lang_Lbl_HTTPPort"},
    {"lbl_username", "lang_Lbl_UserName"},
    {"lbl_usernameXC", "lang_Lbl_UserName"},
    {"lbl_password", "lang_Lbl_Password"},
    {"lbl_passwordXC", "lang_Lbl_Password"},
    {"lbl_ModName", "lang_Lbl_DevName"},
    {"lbl_ModNameXC", "lang_Lbl_DevName"},
    {"lbl_UserMAC", "lang_Lbl_MAC"},
    {"lbl_UserMACXC", "lang_Lbl_MAC"},
    {"lbl_AddrType", "lang_Lbl_IPType", true},
    {"lbl_AddrTypeXC", "lang_Lbl_IPType", true},
    {"lbl_StaticIP", "lang_Lbl_StaticIP", true},
    {"lbl_StaticIPXC", "lang_Lbl_StaticIP", true},
    {"lbl_FlowControl0", "lang_Lbl_FlowControl"},
    {"lbl_FlowControl0XC", "lang_Lbl_FlowControl"},
    {"lbl_TCPSvrCount0", "lang_Lbl_TCPSvrCount"},
    {"lbl_TCPSvrCount0XC", "lang_Lbl_TCPSvrCount"},
    {"lbl_TCPStyle0", "lang_Lbl_TCPStyle"},
    {"lbl_TCPStyle0XC", "lang_Lbl_TCPStyle"},
    {"lbl_ModbusTCP0", "lang_Lbl_ModbusTCP"},
    {"lbl_ModbusTCP0XC", "lang_Lbl_ModbusTCP"},
    {"lbl_RemoteIP0", "lang_Lbl_RemoteIP"},
    {"lbl_RemoteIP0XC", "lang_Lbl_RemoteIP"},
    {"lbl_UARTTime0", "lang_Lbl_PackTime"},
    {"lbl_UARTTime0XC", "lang_Lbl_PackTime"},
    {"lbl_UARTLength0", "lang_Lbl_PackLen"},
    {"lbl_UARTLength0XC", "lang_Lbl_PackLen"},
    {"chk_RFC22170", "lang_Chkbox_RFC22170"},
    {"chk_RFC22170XC", "lang_Chkbox_RFC22170"},
    {"rzgrpbxCloudEnXB", "lang_rzgrpbxCloudEn"},
    {"lblCloudIdXB", "lang_lblCloudId"},
    {"lblCloudPswdXB", "lang_lblCloudPswd"},
};

// The number is the item's position in the list, counted from 0: item 2 of cbb_TCPStyle0 is its
// third entry. Adding or moving an entry in such a list means changing the numbers here too, or
// the text lands on another choice. The three baud rate lists name just item 1, because their
// other entries do not come from the language table. A list and its XC twin have rows of their
// own, as a row reaches one control.
constexpr ItemText MainItems[] = {
    {"cbb_AddrType", 0, "lang_Cbb_DHCP"},
    {"cbb_AddrType", 1, "lang_Cbb_StaticIP"},
    {"cbb_AddrTypeXC", 0, "lang_Cbb_DHCP"},
    {"cbb_AddrTypeXC", 1, "lang_Cbb_StaticIP"},
    {"cbb_TCPStyle0", 0, "lang_Cbb_Transparent"},
    {"cbb_TCPStyle0", 1, "lang_Cbb_NoIDDiscard"},
    {"cbb_TCPStyle0", 2, "lang_Cbb_NoIDBroadcast"},
    {"cbb_TCPStyle0XC", 0, "lang_Cbb_Transparent"},
    {"cbb_TCPStyle0XC", 1, "lang_Cbb_NoIDDiscard"},
    {"cbb_TCPStyle0XC", 2, "lang_Cbb_NoIDBroadcast"},
    {"cbb_BaudRate", 1, "lang_BaudRate_Custom"},
    {"cbb_BaudRate0XC", 1, "lang_BaudRate_Custom"},
    {"cbb_BaudRate0", 1, "lang_BaudRate_Custom"},
};

// The key is written out in each row because it cannot be derived from the control's name: the
// keys start with lang_H_, lang_Hint_, lang_lbl_H_ or lang_chk_H_. Similar names can also have
// different help: cbb_BaudRate takes lang_Hint_BaudRate, cbb_BaudRate0 takes lang_lbl_H_BaudRate.
// Several controls may share one key, as the parity, data and stop bit lists do. A misspelt
// control name raises no error, its control just stays without help, so a renamed control has to
// be renamed here as well.
constexpr HintText MainHints[] = {
    {"btn_Search", "lang_H_btn_Search"},
    {"btn_ComRead", "lang_H_btn_ComRead"},
    {"lv_Dev", "lang_H_lv_Dev"},
    {"cbb_ModuleWork", "lang_Hint_ModuleWork"},
    {"edt_ModuleIP", "lang_Hint_ModuleIP"},
    {"edt_Mask", "lang_Hint_Mask"},
    {"edt_Gateway", "lang_Hint_Gateway"},
    {"cbb_BaudRate", "lang_Hint_BaudRate"},
    {"cbb_P", "lang_Hint_PDS"},
    {"cbb_D", "lang_Hint_PDS"},
    {"cbb_S", "lang_Hint_PDS"},
    {"edt_ModulePort", "lang_Hint_ModulePort"},
    {"edt_DeIP", "lang_Hint_DeIP"},
    {"edt_DePort", "lang_Hint_DePort"},
    {"edt_ID", "lang_Hint_ID"},
    {"cbb_SelectCom", "lang_Hint_ComF5"},
    {"chk_RS485", "lang_Hint_RS485"},
    {"rzchckbx_RS485", "lang_Hint_RS485"},
    {"chk_RS422", "lang_Hint_RS422"},
    {"rzchckbx_RS422", "lang_Hint_RS422"},
    {"chk_Reset", "lang_Hint_Reset"},
    {"rzchckbx_Reset", "lang_Hint_Reset"},
    {"chk_Index", "lang_Hint_Index"},
    {"rzchckbx_Index", "lang_Hint_Index"},
    {"chk_Link", "lang_Hint_Link"},
    {"rzchckbx_Link", "lang_Hint_Link"},
    {"chk_RFC2217", "lang_Hint_RFC2217"},
    {"rzchckbx_RFC2217", "lang_Hint_RFC2217"},
    {"edt_LocationURLPort", "lang_lbl_H_LocationURLPort"},
    {"edt_LocationURLPortXC", "lang_lbl_H_LocationURLPort"},
    {"edt_HTTPServerPort", "lang_lbl_H_HTTPServerPort"},
    {"edt_HTTPServerPortXC", "lang_lbl_H_HTTPServerPort"},
    {"edt_Id3", "lang_lbl_H_Id"},
    {"edt_Id3XC", "lang_lbl_H_Id"},
    {"edt_IdType", "lang_lbl_H_IdType"},
    {"edt_IdTypeXC", "lang_lbl_H_IdType"},
    {"edt_username", "lang_lbl_H_username"},
    {"edt_usernameXC", "lang_lbl_H_username"},
    {"edt_password", "lang_lbl_H_password"},
    {"edt_passwordXC", "lang_lbl_H_password"},
    {"edt_ModName", "lang_lbl_H_ModName"},
    {"edt_ModNameXC", "lang_lbl_H_ModName"},
    {"edt_UserMAC", "lang_lbl_H_UserMAC"},
    {"edt_UserMACXC", "lang_lbl_H_UserMAC"},
    {"cbb_AddrType", "lang_lbl_H_AddrType"},
    {"cbb_AddrTypeXC", "lang_lbl_H_AddrType"},
    {"edt_StaticIP", "lang_lbl_H_StaticIP"},
    {"edt_StaticIPXC", "lang_lbl_H_StaticIP"},
    {"edt_GatewayIP", "lang_lbl_H_GatewayIP"},
    {"edt_GatewayIPXC", "lang_lbl_H_GatewayIP"},
    {"edt_SubnetMask", "lang_lbl_H_SubnetMask"},
    {"edt_SubnetMaskXC", "lang_lbl_H_SubnetMask"},
    {"cbb_BaudRate0", "lang_lbl_H_BaudRate"},
    {"cbb_BaudRate0XC", "lang_lbl_H_BaudRate"},
    {"cbb_P0", "lang_lbl_H_PDS"},
    {"cbb_D0", "lang_lbl_H_PDS"},
    {"cbb_S0", "lang_lbl_H_PDS"},
    {"cbb_P0XC", "lang_lbl_H_PDS"},
    {"cbb_D0XC", "lang_lbl_H_PDS"},
    {"cbb_S0XC", "lang_lbl_H_PDS"},
    {"cbb_FlowControl0", "lang_lbl_H_FlowControl"},
    {"cbb_FlowControl0XC", "lang_lbl_H_FlowControl"},
    {"edt_LocalPort0", "lang_lbl_H_LocalPort"},
    {"edt_LocalPort0XC", "lang_lbl_H_LocalPort"},
    {"edt_RemotePort0", "lang_lbl_H_RemotePort"},
    {"edt_RemotePort0XC", "lang_lbl_H_RemotePort"},
    {"cbb_WorkMode0", "lang_lbl_H_WorkMode"},
    {"cbb_WorkMode0XC", "lang_lbl_H_WorkMode"},
    {"cbb_TCPSvrCount0", "lang_lbl_H_TCPSvrCount"},
    {"cbb_TCPSvrCount0XC", "lang_lbl_H_TCPSvrCount"},
    {"cbb_TCPStyle0", "lang_lbl_H_TCPStyle"},
    {"cbb_TCPStyle0XC", "lang_lbl_H_TCPStyle"},
    {"cbb_ModbusTCP0", "lang_lbl_H_ModbusTCP"},
    {"cbb_ModbusTCP0XC", "lang_lbl_H_ModbusTCP"},
    {"edt_RemoteIP0", "lang_lbl_H_RemoteIP"},
    {"edt_RemoteIP0XC", "lang_lbl_H_RemoteIP"},
    {"edt_UARTTime0", "lang_lbl_H_UARTTime"},
    {"edt_UARTTime0XC", "lang_lbl_H_UARTTime"},
    {"edt_UARTLength0", "lang_lbl_H_UARTLength"},
    {"edt_UARTLength0XC", "lang_lbl_H_UARTLength"},
    {"chk_RFC22170", "lang_chk_H_RFC2217"},
    {"chk_RFC22170XC", "lang_chk_H_RFC2217"},
};

// Rows for the about window only. Controls are looked up below the window the table is applied to,
// so a name has to be unique within that window, not in the whole program. No row sets star, which
// therefore keeps its default of false.
constexpr CaptionText AboutCaptions[] = {
    {"lbl_SoftName", "lang_About_SoftName"},
    {"lbl_About_version", "lang_About_Version"},
    {"lbl_Aboutl_Description", "lang_About_Description"},
    {"lbl_About_Contact", "lang_About_Contact"},
    {"lbl_About_Website", "lang_About_Website"},
    {"lbl_About_Tel", "lang_About_Tel"},
    {"lbl_About_Email", "lang_About_Email"},
    {"btn_About_Yes", "lang_About_OK"},
};

// Holds the two buttons only. The entry fields of this window get no caption from here, and their
// names for screen readers come from PswdNames.
constexpr CaptionText PswdCaptions[] = {
    {"btn_OK", "lang_Log_OK"},
    {"btn_Cancel", "lang_Log_Cancel"},
};

// Names as general as grp1 and grp2 work because this table is meant for the upgrade window alone.
// The row of btn_Exit sets its caption and nothing more: the hints of that button, which depend on
// how far the upgrade is, are texts of OwnText.
constexpr CaptionText UpgradeCaptions[] = {
    {"grp1", "lang_Upgrade_grpClnt"},
    {"grp2", "lang_Upgrade_grpFileName"},
    {"btn_Program", "lang_Upgrade_btnProgram"},
    {"btn_Exit", "lang_Upgrade_btnExit"},
    {"lbl_IP", "lang_Upgrade_lblClientIP"},
    {"lbl_MAC", "lang_Upgrade_lblClientMAC"},
};

// Both logs borrow the key of the tab they belong to in MainCaptions, so a screen reader speaks
// the same words the tab shows, and a changed translation reaches both at once.
constexpr NameText MainNames[] = {
    {"redt_Log", "lang_rztbsht_Log"},
    {"redt_Hex", "lang_rztbsht_Hex"},
};

// The keys are those of the user name and password captions on the XB and XC pages, so the login
// fields are announced with the same words without needing texts of their own.
constexpr NameText PswdNames[] = {
    {"edt_UsrName", "lang_Lbl_UserName"},
    {"edt_Paswd", "lang_Lbl_Password"},
};

}  // namespace

// These functions hand out views of the arrays above, without copying. The arrays exist for the
// whole run, so a span may be kept, and its length follows from the array: a new row needs no
// count changed anywhere.
std::span<const CaptionText> MainCaptionTexts() { return MainCaptions; }
std::span<const ItemText> MainItemTexts() { return MainItems; }
std::span<const HintText> MainHintTexts() { return MainHints; }
std::span<const CaptionText> AboutCaptionTexts() { return AboutCaptions; }
std::span<const CaptionText> PswdCaptionTexts() { return PswdCaptions; }
std::span<const CaptionText> UpgradeCaptionTexts() { return UpgradeCaptions; }
std::span<const NameText> MainNameTexts() { return MainNames; }
std::span<const NameText> PswdNameTexts() { return PswdNames; }

// Looks the text up at the moment of the call, so the result is in the language current then and
// does not follow a later switch. For example, lbl_Mask and lbl_SubnetMask have the same key, but
// only the second row sets star: its caption is the same text followed by " ★".
QString CaptionOf(const CaptionText& entry)
{
    QString text = langText(entry.key);
    // The mark is added after the lookup, so the language table holds the plain text and rows with
    // and without the mark can share one key.
    if (entry.star)
        text += QString::fromUtf8(CaptionStar);
    return text;
}

// The name has to match exactly, including case and suffix: lbl_BaudRate and lbl_BaudRate0 are
// different rows with different keys. The first match wins, so a second row for the same control
// would have no effect here. A null name matches no row, because qstrcmp treats null as different
// from any string.
QString CaptionOf(std::span<const CaptionText> table, const char* control)
{
    for (const CaptionText& c : table)
        if (qstrcmp(c.control, control) == 0)
            return CaptionOf(c);
    // Reached when no row matched. The null QString looks the same to isEmpty() as a caption whose
    // text is empty.
    return {};
}

}  // namespace p7
