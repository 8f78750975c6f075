# ostrel_add_library(<name> <source dir> [INCLUDE_ROOT <dir>] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library from every source file under <source dir>; its include root is <source dir> unless
# INCLUDE_ROOT names another (the application's libraries are included as "core/...", "ui/...").
function(ostrel_add_library name dir)
    cmake_parse_arguments(ARG "" "INCLUDE_ROOT" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    if(NOT ARG_INCLUDE_ROOT)
        set(ARG_INCLUDE_ROOT "${dir}")
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${ARG_INCLUDE_ROOT}")
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# What every test program gets in its environment (and passes on to the programs it starts). Under
# ThreadSanitizer, races wholly inside Qt and the libraries under it, which are not built with it, are
# suppressed by tests/tsan.supp; under AddressSanitizer, the web engine's own leaks by tests/lsan.supp.
set(OSTREL_TEST_ENVIRONMENT "OSTREL_SOURCE_DIR=${PROJECT_SOURCE_DIR};OSTREL_BINARY_DIR=${PROJECT_BINARY_DIR}")
if(OSTREL_SANITIZER STREQUAL "thread")
    string(JOIN ":" tsan_options "suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp" second_deadlock_stack=1
           history_size=4)
    list(APPEND OSTREL_TEST_ENVIRONMENT "TSAN_OPTIONS=${tsan_options}")
elseif(OSTREL_SANITIZER STREQUAL "address")
    list(APPEND OSTREL_TEST_ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
endif()

# ostrel_add_test(<name> <test dir> LIBS ...)
# One GoogleTest program from every *.cpp under <test dir>; each test case becomes a CTest test.
function(ostrel_add_test name dir)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ostrel_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    # A list-valued ENVIRONMENT loses all but its first variable on its way through the discovered tests'
    # properties, so the environment comes from env(1) in front of the program, for its listing too.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${OSTREL_TEST_ENVIRONMENT}")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES TIMEOUT 300)
endfunction()

# ostrel_add_gui_test(<name> <test dir> LIBS ...)
# One GoogleTest program that shows windows, from every *.cpp under <test dir> (one of them holds main()). It
# runs as one CTest test, so that its windows and its web engine start once, on the display of the ctest run:
# DISPLAY when set, else the Xvfb that the "xvfb" fixture starts (tests/support/xvfb.sh). It counts as two
# processors, since each such program runs Chromium.
set(OSTREL_XVFB_DIR "${PROJECT_BINARY_DIR}/xvfb")
function(ostrel_add_gui_test name dir)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
    add_executable(${name} ${sources})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ostrel_test_support GTest::gtest GTest::gmock)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        FIXTURES_REQUIRED xvfb
        PROCESSORS 2
        TIMEOUT 600
        ENVIRONMENT "${OSTREL_TEST_ENVIRONMENT};OSTREL_TEST_DISPLAY_FILE=${OSTREL_XVFB_DIR}/display")
endfunction()
