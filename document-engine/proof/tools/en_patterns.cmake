# Rewrites a hyphenation dictionary of the office suites' kind (a charset
# line, keyword lines, then one Liang pattern per line) as a plain TeX-style
# pattern list: a "%" header, then the patterns, several to a line. Patterns
# holding anything but a-z, "'", "." and level digits (the ligature letters)
# are left out, so the alphabet stays a to z with the apostrophe.
# Run as: cmake -DIN=<.dic> -DOUT=<.txt> -P en_patterns.cmake
file(STRINGS ${IN} lines ENCODING UTF-8)
set(out "% US English hyphenation patterns, converted at build time from\n% ${IN}\n")
set(row "")
set(count 0)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line MATCHES "^[a-z0-9.']+$" AND line MATCHES "[a-z]")
    string(APPEND row "${line} ")
    math(EXPR count "${count} + 1")
    if(count EQUAL 16)
      string(STRIP "${row}" row)
      string(APPEND out "${row}\n")
      set(row "")
      set(count 0)
    endif()
  endif()
endforeach()
string(STRIP "${row}" row)
if(NOT row STREQUAL "")
  string(APPEND out "${row}\n")
endif()
file(WRITE ${OUT} "${out}")
