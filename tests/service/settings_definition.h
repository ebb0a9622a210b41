// A small service interface definition for the settings-file checks and their fuzz target.
#pragma once

namespace settings_definition {

// One item of each type, with and without limits, an unsigned integer, a read-only one, and the
// levels of the save and of a write.
inline const char kText[] =
    "<?xml version=\"1.0\"?>\n<ServiceInterfaceDefinition Identifier=\"T 2024\">\n"
    "<SecurityProtocols><Quenport><Accounts/><CommandSecurityLevels><Command Name=\"Browse\" Level=\"2\"/>"
    "<Command Name=\"Save Values\" Level=\"9\"/></CommandSecurityLevels></Quenport></SecurityProtocols>\n"
    "<Namespace Name=\"S\"><Namespace Name=\"B\">\n"
    "<DataItem Name=\"GAIN\" Access=\"ReadWrite\" Address=\"1\"><Float Precision=\"Single\"/>"
    "<CommunicationProperties><Quenport Handle=\"2183135233\"/></CommunicationProperties><InitialValue>1</InitialValue>"
    "<Minimum><Constant>0.1</Constant></Minimum><Maximum><Constant>20000</Constant></Maximum></DataItem>\n"
    "<DataItem Name=\"COUNT\" Access=\"ReadWrite\" Address=\"2\"><Integer Size=\"32\"/>"
    "<CommunicationProperties><Quenport Handle=\"2216689666\"/></CommunicationProperties><InitialValue>0</InitialValue>"
    "<Minimum><Constant>-5</Constant></Minimum><Maximum><Constant>10</Constant></Maximum></DataItem>\n"
    "<DataItem Name=\"FLAG\" Access=\"ReadWrite\" Address=\"3\"><Boolean Size=\"8\"/>"
    "<CommunicationProperties><Quenport Handle=\"2166358019\"/></CommunicationProperties></DataItem>\n"
    "<DataItem Name=\"LABEL\" Access=\"ReadWrite\" Address=\"4\"><String MaximumSize=\"39\" Encoding=\"UTF-8\"/>"
    "<CommunicationProperties><Quenport Handle=\"2433745924\"/></CommunicationProperties></DataItem>\n"
    "<DataItem Name=\"HOURS\" Access=\"ReadWrite\" Address=\"5\"><QMTime Type=\"DateTime\"/>"
    "<CommunicationProperties><Quenport Handle=\"2299527173\"/></CommunicationProperties></DataItem>\n"
    "<DataItem Name=\"WIDE\" Access=\"ReadWrite\" Address=\"6\"><Float Precision=\"Single\"/>"
    "<CommunicationProperties><Quenport Handle=\"2183135238\"/></CommunicationProperties></DataItem>\n"
    "<DataItem Name=\"OUT\"><Float Precision=\"Single\"/>"
    "<CommunicationProperties><Quenport Handle=\"1645215751\"/></CommunicationProperties>"
    "<Minimum><Constant>0</Constant></Minimum><Maximum><Constant>1</Constant></Maximum></DataItem>\n"
    "<DataItem Name=\"ADDR\" Access=\"ReadWrite\" Address=\"8\"><Integer Size=\"32\" IsSigned=\"false\"/>"
    "<CommunicationProperties><Quenport Handle=\"1677721608\"/></CommunicationProperties></DataItem>\n"
    "<DataItem Name=\"MODE\" Access=\"ReadWrite\" Address=\"9\"><Integer Size=\"32\"/>"
    "<CommunicationProperties><Quenport Handle=\"2216689673\"/></CommunicationProperties>"
    "<Security Operation=\"Read\" Level=\"1\"/><Security Operation=\"Write\" Level=\"11\"/></DataItem>\n"
    "</Namespace></Namespace>\n"
    "<Namespace Name=\"_APP\"><Constant Name=\"App Name\"><String/><Value>T</Value></Constant></Namespace>\n"
    "</ServiceInterfaceDefinition>\n";

// Lines of a settings file of every kind the checks tell apart, for seeds.
inline const char* const kSeedLines[] = {
    "S.B.GAIN 0.1",        "S.B.COUNT -5",         "S.B.FLAG 1",  "S.B.LABEL \"two words\"", "S.B.HOURS 3600",
    "S.B.WIDE -3e38 # low", "S.B.OUT 1",           "S.B.NONE 1",  "S.B.LABEL \"a\\\"b\"",    "# comment",
    "S.B.MODE 2",
};

}  // namespace settings_definition
