/* What the run-time library (rts) may use of its surroundings (rtsupport):
 * the core services and start-up data, the heap allocator core, and the ISO
 * and companion library modules, one line a module (C++ names of the
 * internals as the sources write them, krt::...). The build checks the two
 * archives against this list (scripts/check-contract.sh): a new use across
 * the line fails the build until it is named here. */
#ifndef KRT_RTS_USES_SUPPORT_H
#define KRT_RTS_USES_SUPPORT_H

#define KRT_RTS_USES_SUPPORT(X) \
  X(COROUTINES_BEGIN) X(COROUTINES_NEWCOROUTINE) X(COROUTINES_TRANSFER) \
  X(ChanConsts_BEGIN) \
  X(EXCEPTIONS_AllocateSource) X(EXCEPTIONS_BEGIN) X(EXCEPTIONS_CurrentNumber) \
  X(EXCEPTIONS_IsCurrentSource) X(EXCEPTIONS_IsExceptionalExecut) X(EXCEPTIONS_RAISE) \
  X(FormOut_BEGIN) X(FormOut_format) \
  X(IOChan_BEGIN) X(IOChan_Flush) \
  X(IOConsts_BEGIN) \
  X(IOLink_AllocateDeviceId) X(IOLink_BEGIN) X(IOLink_DeviceTablePtrValue) \
  X(IOLink_RAISEdevException) \
  X(KRT_ABORT) X(KRT_CopyJmpBuf) X(KRT_DIVL_F) X(KRT_DIVR_F) X(KRT_FINALEXE) X(KRT_FINALLY) \
  X(KRT_IS_CALL) X(KRT_InitDesc) X(KRT_MODULE) X(KRT_MODULES) X(KRT_Profiler) X(KRT_TRUNCC) \
  X(KRT_argc) X(KRT_argv) X(KRT_assertSrc) X(KRT_busylheap) X(KRT_busymem) X(KRT_hline) \
  X(KRT_largebusy) X(KRT_longjmp) X(KRT_maxmem) X(KRT_normalbusy) X(KRT_normalused) \
  X(KRT_objects) X(KRT_rtsSource) X(KRT_smallbusy) X(KRT_smallused) X(KRT_threshold) \
  X(KRT_usedlheap) X(KRT_usedmem) X(krt_td_null) \
  X(M2EXCEPTION_BEGIN) \
  X(MathL_BEGIN) X(MathL_arctan2) X(MathL_cos) X(MathL_exp) X(MathL_ln) X(MathL_power) \
  X(MathL_sin) X(MathL_sqrt) \
  X(Printf_sprintf) \
  X(ProgEnv_BEGIN) \
  X(RndFile_BEGIN) \
  X(Storage_ALLOCATE) X(Storage_BEGIN) X(Storage_DEALLOCATE) \
  X(Strings_BEGIN) X(Strings_Concat) \
  X(TERMINATION_HasHalted) X(TERMINATION_IsTerminating) X(TERMINATION_NoteHalt) \
  X(drvSep) \
  X(extSep) \
  X(pathEnd) \
  X(pl_amiga) X(pl_msdos) X(pl_vms) \
  X(xrMM_BEGIN) X(xrMM_COLLECTOR) X(xrMM_DoDefrag) X(xrMM_DynarrDescSize) \
  X(xrMM_FloatingHeaplimit) X(xrMM_GCAUTO) X(xrMM_GCInvoker) X(xrMM_GCTHRESCNT) \
  X(xrMM_HeapLock) X(xrMM_HeapUnlock) X(xrMM_KRT_AlwaysDefrag) X(xrMM_MakeBusy) \
  X(xrMM_MakeFree) X(xrMM_NewBlock) X(xrMM_O2MM_init) X(xrMM_ReturnAllocRun) \
  X(xrMM_StackEnd4GC) X(xrMM_allocate) X(xrMM_anchorTracing) \
  X(xrMM_b_blocks) X(xrMM_dealloc) \
  X(xrMM_f_blocks) X(xrMM_foManager_add) X(xrMM_foManager_del) X(xrMM_free_block) \
  X(xrMM_getFirstBlockAdr) X(xrMM_getHpObjSize) X(xrMM_getLargeObjBlock) \
  X(xrMM_getLastBlockAdr1) X(xrMM_ini_type_desc) X(xrMM_setObjOfsLen) \
  X(krt::xrMM::budget) X(krt::xrMM::cause) X(krt::xrMM::f_blocks) X(krt::xrMM::objects) \
  X(krt::xrMM::td_null) X(krt::xrMM::usedlheap) X(krt::xrMM::usedmem) \
  X(krt::guard_stacks) \
  X(krt::checked::workspace_end)

#endif
