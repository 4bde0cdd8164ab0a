/* What the surroundings (rtsupport) may use of the run-time library (rts):
 * the execution context and traps the core services and ISO modules stand
 * on, the profile, the counting tree, the allocator's run set aside and its
 * cutting (internal/xrMM.h: rts owns the allocation fast path), and the file
 * channels' positions, one line a module. The build checks the two archives against this list
 * (scripts/check-contract.sh): a new use across the line fails the build
 * until it is named here. */
#ifndef KRT_SUPPORT_USES_RTS_H
#define KRT_SUPPORT_USES_RTS_H

#define KRT_SUPPORT_USES_RTS(X) \
  X(Coroutine_start) X(krt::collector) X(krt::current) \
  X(KRT_COPY) X(KRT_GetCurrent) X(KRT_InitThreads) X(KRT_MODULEXE) X(KRT_Profiler_clock) \
  X(KRT_SetCurrent) X(KRT_SetSystemDependentHeapLimit) X(KRT_StdOut) X(KRT_StdOutFlush) X(KRT_TRAP_F) X(KRT_doRaise) X(KRT_free) \
  X(KRT_gmalloc) X(KRT_init_exceptions) X(KRT_malloc) X(KRT_show_profile) \
  X(xDevData_BEGIN) X(xDevData_CurrentPos) X(xDevData_GetDID) X(xDevData_Length) \
  X(xDevData_SetPos) \
  X(xrDTree_del) X(xrDTree_find) X(xrDTree_init) X(xrDTree_ins) \
  X(krt::xrMM::alloc_run) X(krt::xrMM::cut_from) X(krt::xrMM::take_slot) \
  X(krt::checked::on) X(krt::checked::check_workspace)

#endif
