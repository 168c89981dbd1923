#!/usr/bin/env bash
# Writes the PLY fixtures from pyramid.obj with other programs' PLY writers, so
# that the reader is checked against files it did not make. Run once by hand;
# the tests use the committed files and need none of these tools.
#   apt-get install libopenmesh-apps assimp-utils python3-meshio
set -euo pipefail
cd "$(dirname "$0")"
OpenMesh-mconvert pyramid.obj pyramid_ascii.ply
OpenMesh-mconvert -b -l pyramid.obj pyramid_binary_le.ply
OpenMesh-mconvert -b -m pyramid.obj pyramid_binary_be.ply
# Files the reader rejects: a face list under another name, and type names it does not know.
assimp export pyramid.obj assimp_vertex_index.ply
/usr/bin/python3 - <<'PY'
import meshio, numpy as np
m = meshio.read("pyramid.obj")
cells = [("triangle", np.array([[0, 1, 4], [1, 2, 4], [2, 3, 4], [3, 0, 4]], dtype=np.int32))]
meshio.write_points_cells("meshio_type_names.ply", m.points.astype(np.float32), cells, binary=True)
PY
