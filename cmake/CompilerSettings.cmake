# Warnings, sanitizers and the fuzzing switch shared by every target.

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
                    -Wcast-align -Woverloaded-virtual
                    # Designated initializers leave the fields they do not name at their defaults.
                    -Wno-missing-field-initializers)
if(PDASELECT_WERROR)
  add_compile_options(-Werror)
endif()

if(PDASELECT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

add_compile_definitions(QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
                        QT_NO_CAST_FROM_BYTEARRAY QT_USE_QSTRINGBUILDER)

if(PDASELECT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PDASELECT_FUZZ needs clang (for example -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # Coverage for libFuzzer in every target; the fuzz targets link the fuzzer's main themselves.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
