# Warnings for every target of the project; -Werror where CI asks for it.
add_compile_options(-Wall -Wextra -Wshadow -Wnon-virtual-dtor -pedantic)
# GCC 12 warns falsely about std::string's "literal" + string at -O3 (its
# bug 105329); the warning says nothing about our code there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)
endif()
if(VEKORA_WERROR)
    add_compile_options(-Werror)
endif()

if(VEKORA_SANITIZE)
    set(_san -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow
             -fno-omit-frame-pointer)
    add_compile_options(${_san})
    add_link_options(${_san})
endif()

# libFuzzer (clang): every object carries the fuzzer's coverage counters and
# the sanitizers; the fuzz targets add the fuzzer's main when they link.
if(VEKORA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VEKORA_FUZZ needs clang (CXX=clang++)")
    endif()
    set(_fuzz -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_compile_options(${_fuzz})
    add_link_options(-fsanitize=address,undefined)
endif()
