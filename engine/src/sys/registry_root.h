#pragma once
// The two registry trees the program reads and writes, named apart from the registry calls so
// that the Windows halves' shared pieces (sys/win.h) can open them.

enum class RegistryRoot { CurrentUser, LocalMachine };
