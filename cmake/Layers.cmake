# larkspire_layer(<name> SOURCES ... [DEPENDS ...] [PRIVATE_LIBS ...]):
# one folder of src/ as the static library larkspire_<name>, with its alias
# larkspire::<name>. DEPENDS is the layer below (and what its headers need),
# linked PUBLIC; PRIVATE_LIBS stay inside the layer. Every layer gets our
# warnings and the sanitizers, and includes from src/ as "layer/file.h".
function(larkspire_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_LIBS" ${ARGN})
  add_library(larkspire_${name} STATIC ${ARG_SOURCES})
  add_library(larkspire::${name} ALIAS larkspire_${name})
  target_include_directories(larkspire_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(larkspire_${name}
    PUBLIC ${ARG_DEPENDS} larkspire::sanitizers
    PRIVATE larkspire::warnings ${ARG_PRIVATE_LIBS})
endfunction()
