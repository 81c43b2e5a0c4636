# The usual hardening of programs on Debian, for every target of the normal builds: the
# checks of _FORTIFY_SOURCE (they need the optimiser, so not in a Debug build), stack
# protection, position-independent executables and a read-only relocation table bound at
# start. The sanitizer and fuzz builds bring checks of their own and go without.
if(NOT REELBOX_SANITIZE AND NOT REELBOX_FUZZ)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  add_compile_options(-fstack-protector-strong
                      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro,-z,now)
endif()
