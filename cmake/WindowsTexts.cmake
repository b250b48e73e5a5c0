# Writes a text of the Windows zip with CR LF line ends, which Notepad of
# older Windows needs:
#   cmake -DIN=source -DOUT=text -P WindowsTexts.cmake
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
