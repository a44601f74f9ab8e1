// A system call made to fail in this process and the programs it starts, as a sandbox's filter, a network
// folder or an older kernel would fail it: a seccomp filter, so that the code under test meets the refusal
// every time, at the very call, without a switch of its own. Call it in a child process: a filter stays.
#pragma once

#if defined(__linux__)

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace refusedcalls {

#if defined(__x86_64__)
inline constexpr uint32_t ThisArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr uint32_t ThisArch = AUDIT_ARCH_AARCH64;
#else
inline constexpr uint32_t ThisArch = 0;
#endif

// Why this process cannot refuse calls to itself, or "" when it can.
inline std::string WhyNoRefusals()
{
    return ThisArch == 0 ? "no seccomp filter written for this processor" : "";
}

// From now on each of the calls fails with `error` and does nothing; every other call goes through.
// False when the filter could not be set.
inline bool Refuse(std::initializer_list<long> calls, int error)
{
    if (ThisArch == 0)
        return false;
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ThisArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (const long call : calls) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 1));
        program.push_back(
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA)));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

}  // namespace refusedcalls

#endif
