# Entry points for a fresh Debian machine: `make run`, `make test`, `make install`, `make package`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: deps configure build run test bench install package clean

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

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

test: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target findfile_bench mainform_paint_bench
	BUILD_DIR=$(BUILD_DIR) bench/run

# DESTDIR is honoured, for staging: make install PREFIX=/usr DESTDIR=/tmp/stage
install: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target unblurbed desktop_files
	cmake --install $(BUILD_DIR) --prefix $(PREFIX) --strip

package: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target unblurbed desktop_files
	cd $(BUILD_DIR) && cpack -G DEB
	@ls $(BUILD_DIR)/*.deb

clean:
	rm -rf $(BUILD_DIR)
