# fish completion for unblurbed: its options, and folders as its arguments.
# Installed as share/fish/vendor_completions.d/unblurbed.fish, where fish looks for it on first use.

complete -c unblurbed -f -a '(__fish_complete_directories (commandline -ct) folder)'
complete -c unblurbed -s h -l help -d 'Show the help and exit'
complete -c unblurbed -s v -l version -d "Show the program's name, version and licence and exit"
complete -c unblurbed -l list -d 'Dry run: print what a run would do, write nothing'
complete -c unblurbed -l patch -d 'Patch every file found, one report line each'
complete -c unblurbed -l unpatch -d 'Take out the line a patch added'
complete -c unblurbed -l json -d 'Report one JSON object per file and a summary line'
complete -c unblurbed -s q -l quiet -d 'Print nothing but errors'
