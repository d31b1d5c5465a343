# AddressSanitizer and UndefinedBehaviorSanitizer for the test and fuzz builds.
add_library(larkspire_sanitizers INTERFACE)
add_library(larkspire::sanitizers ALIAS larkspire_sanitizers)
if(LARKSPIRE_SANITIZE OR LARKSPIRE_FUZZ)
  target_compile_options(larkspire_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(larkspire_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
