# Velq2tJ.DLL through the graphics DLL's hooks with the real cores of the family-A driver folder
# (the recording harness), and the job-finishing core's own pieces.
set(VELQ_JFMODULE_TEST_DIR "${CMAKE_CURRENT_LIST_DIR}/module")
velq_test(finishing_module LABEL finishing
  SOURCES ${VELQ_JFMODULE_TEST_DIR}/jf_pdev_test.cpp ${VELQ_JFMODULE_TEST_DIR}/jf_escape_test.cpp
          ${VELQ_JFMODULE_TEST_DIR}/jf_escape_support_test.cpp ${VELQ_JFMODULE_TEST_DIR}/jf_writer_test.cpp ${VELQ_JFMODULE_TEST_DIR}/jf_journal_test.cpp ${VELQ_JFMODULE_TEST_DIR}/jf_enddoc_test.cpp ${VELQ_JFMODULE_TEST_DIR}/jf_failure_test.cpp ${VELQ_JFMODULE_TEST_DIR}/jf_reset_test.cpp ${VELQ_JFMODULE_TEST_DIR}/jf_draw_test.cpp ${VELQ_JFMODULE_TEST_DIR}/jf_blit_test.cpp ${VELQ_JFMODULE_TEST_DIR}/jf_pattern_test.cpp ${VELQ_JFMODULE_TEST_DIR}/jf_text_test.cpp
          ${VELQ_JFMODULE_TEST_DIR}/jf_mono_test.cpp
  LIBS velq_graphics velq_print velq_jfcore)
add_dependencies(finishing_module Velq2tJ Velq2t5 Velq2t Velq2t1)
velq_test(finishing_compare LABEL finishing SOURCES ${VELQ_JFMODULE_TEST_DIR}/compare_test.cpp LIBS velq_jfcore)
# The core without memory, run by the test program's own copy of the core: a program of its own,
# as it takes every region that pool may reserve.
velq_test(finishing_module_nomem LABEL finishing SOURCES ${VELQ_JFMODULE_TEST_DIR}/jf_nomem_test.cpp
  LIBS velq_graphics velq_print velq_jfcore)
add_dependencies(finishing_module_nomem Velq2tJ Velq2t5 Velq2t Velq2t1)
# Text in fonts: records 11, 20 and 31, embedding, substitution and downloaded faces.
velq_test(finishing_fonts LABEL finishing
  SOURCES ${VELQ_JFMODULE_TEST_DIR}/jf_font_test.cpp ${VELQ_JFMODULE_TEST_DIR}/jf_embed_test.cpp
  LIBS velq_graphics velq_print velq_jfcore)
add_dependencies(finishing_fonts Velq2tJ Velq2t5 Velq2t Velq2t1 test_fontlib)
