# libFuzzer targets (fuzz/): clang only. Every library of ours is built with
# the fuzzer's coverage hooks (through the sanitizers target, which each
# links); the targets themselves link libFuzzer's main.
if(LARKSPIRE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "LARKSPIRE_FUZZ needs clang and its libFuzzer runtime: "
                        "configure with -DCMAKE_CXX_COMPILER=clang++ (or the fuzz preset)")
  endif()
  target_compile_options(larkspire_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
endif()
