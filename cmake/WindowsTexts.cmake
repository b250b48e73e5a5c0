# Writes README.txt and the manual as plain text (vortanelle.txt) for the
# Windows zip, both with CR LF line ends. The manual is rendered by groff
# when it is there; else the page's source stands in.
#   cmake -DREADME=... -DMAN_PAGE=... -DOUT=... -P WindowsTexts.cmake
file(MAKE_DIRECTORY ${OUT})
function(write_crlf path text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${path} "${text}")
endfunction()
file(READ ${README} readme)
write_crlf(${OUT}/README.txt "${readme}")
find_program(GROFF groff)
if(GROFF)
  execute_process(
    COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-u -P-o -rLL=78n ${MAN_PAGE}
    OUTPUT_VARIABLE manual RESULT_VARIABLE failed ERROR_QUIET)
else()
  set(failed 1)
endif()
if(failed)
  message(WARNING "groff is missing (Debian package groff-base): the "
    "manual goes into the zip as its source")
  file(READ ${MAN_PAGE} manual)
endif()
write_crlf(${OUT}/vortanelle.txt "${manual}")
