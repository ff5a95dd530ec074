# Generates 'RTFR' 456 from the table in README.md (see RTFR_412.py).
import os
import runpy

runpy.run_path(os.path.join(os.path.dirname(os.path.abspath(__file__)), "RTFR_412.py"),
               init_globals={"RESOURCE_ID": 456})
