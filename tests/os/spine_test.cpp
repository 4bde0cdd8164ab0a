// Two ends of a program that files make visible: an unhandled exception
// must still write out every open stream (without running the program-end
// procedures), and a start-up of the program's own, with its own main
// record, must give a working coroutine ring.
#include <gtest/gtest.h>

#include <string>

#include "child.h"
#include "krt_services.h"
#include "os_util.h"

TEST(ProgramEnd, UnhandledExceptionWritesOutEveryStream) {
  TempDir dir;
  const ChildResult r = run_program("trap_files", {dir.path()});
  EXPECT_EQ(r.status, KRT_ABORT_STATUS);
  EXPECT_EQ(r.out.rfind("pending standard output\n#RTS: unhandled exception #6: ", 0), 0u) << r.out;
  EXPECT_EQ(r.out.find("program-end procedure ran"), std::string::npos) << r.out;
  EXPECT_EQ(read_file(dir / "plain"), "written with fputs");
  EXPECT_EQ(read_file(dir / "layer"), "written with KRT_fWrite");
  EXPECT_EQ(read_file(dir / "simple"), "short");
}

TEST(ProgramStart, OwnMainRecordBecomesARingOfOne) {
  const ChildResult r = run_program("own_startup");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "ring closed 1, 2 records\n"
            "kept object 4242, 1 objects\n"
            "worker runs\n"
            "back\n");
}

// A record without stack_base would fault at the first scan of its stack;
// the start-up's last step names it, in every mode.
TEST(ProgramStart, OwnMainRecordWithoutStackBaseIsNamed) {
  const ChildResult r = run_program("own_startup", {"nobase"});
  const std::string head = "record ";
  ASSERT_EQ(r.out.compare(0, head.size(), head), 0) << r.out;
  const std::string record = r.out.substr(head.size(), r.out.find('\n') - head.size());
  EXPECT_EQ(r.out, head + record +
                       "\n\n#RTS: the running coroutine's stack_base is NIL: the record at " +
                       record +
                       " (a start-up of the program's own sets it before KRT_SetCurrent)\n");
  EXPECT_EQ(r.status, KRT_ABORT_STATUS);
}

TEST(ProgramStart, NoCurrentRecordNamesTheMissingStartUpStep) {
  const ChildResult r = run_program("own_startup", {"none"});
  EXPECT_EQ(r.status, KRT_ABORT_STATUS);
  EXPECT_EQ(r.out,
            "\n#RTS: the program's start-up has not run: no running coroutine (KRT_Startup, or "
            "KRT_InitThreads and KRT_SetCurrent)\n");
}
