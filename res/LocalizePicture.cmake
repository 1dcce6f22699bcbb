# Writes a picture's SVG in another language: the content of every <text data-text="KEY" ...>
# element becomes the text of KEY in the language's string file.
#   cmake -DSOURCE=picture.svg -DSTRINGS=strings/fr.json -DOUTPUT=out.svg -P LocalizePicture.cmake
file(READ "${SOURCE}" svg)
file(READ "${STRINGS}" texts)
string(REGEX MATCHALL "data-text=\"[a-z0-9_]+\"" attributes "${svg}")
foreach(attribute ${attributes})
  string(REGEX REPLACE "data-text=\"([a-z0-9_]+)\"" "\\1" key "${attribute}")
  string(JSON text ERROR_VARIABLE missing GET "${texts}" "${key}")
  if(missing)
    message(FATAL_ERROR "${SOURCE}: ${STRINGS} has no text \"${key}\"")
  endif()
  # The text goes into XML.
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REGEX REPLACE "(data-text=\"${key}\"[^>]*>)[^<]*<" "\\1${text}<" svg "${svg}")
endforeach()
file(WRITE "${OUTPUT}" "${svg}")
