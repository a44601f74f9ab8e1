# Entry points for a fresh Debian machine: `make run`, `make test`, `make lint`, `make install`, `make package`;
# CI adds `make check` and `make windows`.
BUILD_DIR ?= build
CHECK_DIR ?= build-check
JOBS ?= $(shell nproc)
# Warnings are errors where CI=true (.ci/run), and wherever WERROR=ON is given.
WERROR ?= $(if $(filter true,$(CI)),ON,OFF)

PREFIX ?= /usr/local
WINDOWS_BUILD_DIR ?= build-windows

.PHONY: deps configure build run test lint check bench format install package windows clean

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUNBLURBED_WERROR=$(WERROR)

# The program alone: the tests and benchmarks are built by `make test` and `make bench`.
build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target unblurbed

# Without a display the window could not be seen: show what a run would do instead (a dry run).
run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display found: showing what a run would do (unblurbed --list); nothing is written."; \
	  $(BUILD_DIR)/app/unblurbed --list; \
	else \
	  $(BUILD_DIR)/app/unblurbed; \
	fi

# Every test: the fast loop after each change. The tests get a temporary folder of their own and fail when
# they leave anything in it, or a fixture in the checkout.
test: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)
	QT_QPA_PLATFORM=offscreen scripts/run-tests $(BUILD_DIR) --output-on-failure --timeout 60 -j $(JOBS)

# The checks of the source itself: no include circle and no Qt in the program's window code, the format of
# .clang-format, and no clang-tidy finding. clang-tidy needs the build's generated files and reads its
# compile database; it checks again only the sources whose text or includes changed since their last clean
# check (scripts/check-tidy --all checks every one). All checks run; any finding fails.
lint: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)
	@status=0; \
	scripts/check-includes $(CURDIR) || status=1; \
	scripts/check-includes --self-test || status=1; \
	scripts/check-format || status=1; \
	JOBS=$(JOBS) scripts/check-tidy $(BUILD_DIR) || status=1; \
	exit $$status

# Every test again in a build of its own with AddressSanitizer and UndefinedBehaviorSanitizer.
check: deps
	cmake -S . -B $(CHECK_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUNBLURBED_WERROR=$(WERROR) -DUNBLURBED_SANITIZE=ON
	cmake --build $(CHECK_DIR) -j $(JOBS)
	QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  scripts/run-tests $(CHECK_DIR) --output-on-failure --timeout 600 -j $(JOBS)

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target unblurbed findfile_bench walk_bench mainform_paint_bench
	BUILD_DIR=$(BUILD_DIR) bench/run

# Formats the C++ sources in place with .clang-format.
format:
	scripts/check-format --fix

# DESTDIR is honoured, for staging: make install PREFIX=/usr DESTDIR=/tmp/stage
install: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target unblurbed desktop_files
	cmake --install $(BUILD_DIR) --prefix $(PREFIX) --strip

package: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target unblurbed desktop_files
	cd $(BUILD_DIR) && cpack -G DEB
	@ls $(BUILD_DIR)/*.deb

# The Windows program (build-windows/cross/app/unblurbed.exe), its console form (unblurbed.com) and its tests, cross-built with mingw-w64 and run under Wine.
windows:
	@scripts/install-windows-deps
	JOBS=$(JOBS) scripts/build-windows $(WINDOWS_BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(CHECK_DIR) $(WINDOWS_BUILD_DIR)
