# Warnings every target of the project gets.
#
# The stricter set (shadowed names, classes with virtual functions but no
# virtual destructor, hidden virtual overloads, unsafe format strings) applies
# to every target that does not set the property KV_LENIENT_WARNINGS; the
# window's library and its tests still set it (see src/CMakeLists.txt and
# tests/CMakeLists.txt) until their code is clean of these warnings.
add_library(kv_warnings INTERFACE)
set(KV_STRICT_WARNINGS -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2)
target_compile_options(kv_warnings INTERFACE -Wall -Wextra
  "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:KV_LENIENT_WARNINGS>>>:${KV_STRICT_WARNINGS}>")
if(KV_WERROR)
  target_compile_options(kv_warnings INTERFACE -Werror)
endif()
