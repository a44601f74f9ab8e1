# Two entry points for a fresh Debian machine: `make run` and `make test`; CI adds `make check`.
BUILD_DIR ?= build
CHECK_DIR ?= build-check
JOBS ?= $(shell nproc)
# Warnings are errors where CI=true (.ci/run), and wherever WERROR=ON is given.
WERROR ?= $(if $(filter true,$(CI)),ON,OFF)

.PHONY: deps build run test check bench format clean

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUNBLURBED_WERROR=$(WERROR)
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display found: starting under xvfb-run (nothing will be visible)."; \
	  xvfb-run -a $(BUILD_DIR)/app/unblurbed; \
	else \
	  $(BUILD_DIR)/app/unblurbed; \
	fi

# Every test, with the source checks: include circles, format, clang-tidy.
test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 60 -j $(JOBS)

# Every test again in a build of its own with AddressSanitizer and UndefinedBehaviorSanitizer.
check: deps
	cmake -S . -B $(CHECK_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUNBLURBED_WERROR=$(WERROR) -DUNBLURBED_SANITIZE=ON
	cmake --build $(CHECK_DIR) -j $(JOBS)
	cd $(CHECK_DIR) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -LE style

bench: build
	BUILD_DIR=$(BUILD_DIR) bench/run

# Formats the C++ sources in place with .clang-format.
format:
	scripts/check-format --fix

clean:
	rm -rf $(BUILD_DIR) $(CHECK_DIR)
