# Warnings every target of the project gets: the usual set, and shadowed
# names, classes with virtual functions but no virtual destructor, hidden
# virtual overloads and unsafe format strings.
add_library(kv_warnings INTERFACE)
target_compile_options(kv_warnings INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor
  -Woverloaded-virtual -Wformat=2)
if(KV_WERROR)
  target_compile_options(kv_warnings INTERFACE -Werror)
endif()
