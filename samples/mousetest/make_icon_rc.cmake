# cmake -DPICTURE=mouse_icon.txt -DOUTPUT=mouse_icon.rc -P make_icon_rc.cmake
#
# Turns the text picture into the two resources of a Windows icon, written
# as raw 16-bit words: icon image 1 (type 3: a 4-bit bitmap with its colour
# table, colour bits and transparency mask, both bottom row first) and icon
# group 101 (type 14) that names it as a 32 x 32, 16-colour image.
set(SIZE 32)
file(STRINGS "${PICTURE}" lines REGEX "^[.0-9A-F]+$")
list(LENGTH lines count)
if(NOT count EQUAL SIZE)
  message(FATAL_ERROR "${PICTURE}: ${count} picture rows, ${SIZE} expected")
endif()

# The standard 16-colour palette as blue, green, red, 0.
set(palette
  0 0 0 0     0 0 128 0     0 128 0 0     0 128 128 0
  128 0 0 0   128 0 128 0   128 128 0 0   192 192 192 0
  128 128 128 0   0 0 255 0   0 255 0 0   0 255 255 0
  255 0 0 0   255 0 255 0   255 255 0 0   255 255 255 0)

set(bytes "")
# BITMAPINFOHEADER: size 40, width, height of colour bits and mask together,
# one plane, 4 bits a pixel, no compression, 640 bytes of bits.
macro(add_le value width)
  set(v ${value})
  foreach(i RANGE 1 ${width})
    math(EXPR b "${v} & 255")
    list(APPEND bytes ${b})
    math(EXPR v "${v} >> 8")
  endforeach()
endmacro()
add_le(40 4)
add_le(${SIZE} 4)
math(EXPR h2 "${SIZE} * 2")
add_le(${h2} 4)
add_le(1 2)
add_le(4 2)
add_le(0 4)
add_le(640 4)
add_le(0 4)
add_le(0 4)
add_le(16 4)
add_le(0 4)
list(APPEND bytes ${palette})

# Colour bits, bottom row first, two pixels a byte (high nibble first);
# transparent pixels are black under a set mask bit.
set(mask "")
math(EXPR last "${SIZE} - 1")
foreach(r RANGE ${last} 0 -1)
  list(GET lines ${r} row)
  set(mbits 0)
  set(mcount 0)
  foreach(x RANGE 0 ${last} 2)
    math(EXPR x1 "${x} + 1")
    string(SUBSTRING "${row}" ${x} 1 p0)
    string(SUBSTRING "${row}" ${x1} 1 p1)
    set(nibbles "")
    foreach(p ${p0} ${p1})
      if(p STREQUAL ".")
        list(APPEND nibbles 0)
        set(t 1)
      else()
        math(EXPR n "0x${p}")
        list(APPEND nibbles ${n})
        set(t 0)
      endif()
      math(EXPR mbits "(${mbits} << 1) | ${t}")
      math(EXPR mcount "${mcount} + 1")
      if(mcount EQUAL 8)
        list(APPEND mask ${mbits})
        set(mbits 0)
        set(mcount 0)
      endif()
    endforeach()
    list(GET nibbles 0 hi)
    list(GET nibbles 1 lo)
    math(EXPR b "(${hi} << 4) | ${lo}")
    list(APPEND bytes ${b})
  endforeach()
endforeach()
list(APPEND bytes ${mask})
list(LENGTH bytes image_size)

# GRPICONDIR: reserved, type 1 (icon), one entry: width, height, 16 colours,
# reserved, one plane, 4 bits, the image's size, image id 1.
set(image_bytes ${bytes})
set(bytes "")
add_le(0 2)
add_le(1 2)
add_le(1 2)
list(APPEND bytes ${SIZE} ${SIZE} 16 0)
add_le(1 2)
add_le(4 2)
add_le(${image_size} 4)
add_le(1 2)
set(group_bytes ${bytes})

function(words out)
  set(text "")
  set(list ${ARGN})
  list(LENGTH list n)
  math(EXPR pairs "${n} / 2 - 1")
  foreach(i RANGE 0 ${pairs})
    math(EXPR a "${i} * 2")
    math(EXPR c "${a} + 1")
    list(GET list ${a} lo)
    list(GET list ${c} hi)
    math(EXPR w "${lo} | (${hi} << 8)" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR col "${i} % 12")
    if(col EQUAL 0)
      string(APPEND text "\n ")
    endif()
    string(APPEND text " ${w},")
  endforeach()
  string(REGEX REPLACE ",$" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
words(image_words ${image_bytes})
words(group_words ${group_bytes})
file(WRITE "${OUTPUT}.tmp"
  "/* Generated from ${PICTURE} by make_icon_rc.cmake. */\n"
  "1 3\n{${image_words}\n}\n"
  "101 14\n{${group_words}\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
