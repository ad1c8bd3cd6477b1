# Managed by Vestak: nix/lib/blender.nix
# The Blender agent bridge: the add-on (patched to import local .glb files),
# its extension ZIP, and blender-bridge, the MCP server that forwards an
# agent's tool calls to the add-on on http://127.0.0.1:8765.
{ pkgs }:
let
  addonSource = pkgs.writeText "blender-agent-bridge-init.py" ''
    """Blender agent bridge: runs requests from a local agent inside Blender."""

    import json
    import queue
    import threading
    from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

    import bpy

    bl_info = {"name": "Agent Bridge", "blender": (4, 2, 0), "category": "Development"}

    ADDRESS = ("127.0.0.1", 8765)
    requests = queue.Queue()
    server = None


    def run_code(body):
        scope = {"bpy": bpy, "result": None}
        exec(body["code"], scope)
        return scope["result"]


    HANDLERS = {"/run": run_code}


    def drain():
        while not requests.empty():
            handler, body, reply = requests.get()
            try:
                reply.put({"ok": True, "result": handler(body)})
            except Exception as error:
                reply.put({"ok": False, "error": str(error)})
        return 0.1


    class Handler(BaseHTTPRequestHandler):
        def do_POST(self):
            handler = HANDLERS.get(self.path)
            if handler is None:
                self.send_error(404)
                return
            length = int(self.headers.get("Content-Length", "0"))
            body = json.loads(self.rfile.read(length) or b"{}")
            reply = queue.Queue()
            requests.put((handler, body, reply))
            answer = json.dumps(reply.get(timeout=60), default=str).encode()
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)


    def register():
        global server
        server = ThreadingHTTPServer(ADDRESS, Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        bpy.app.timers.register(drain, persistent=True)


    def unregister():
        if bpy.app.timers.is_registered(drain):
            bpy.app.timers.unregister(drain)
        if server is not None:
            server.shutdown()
  '';
  manifest = pkgs.writeText "blender_manifest.toml" ''
    schema_version = "1.0.0"
    id = "agent_bridge"
    version = "1.0.0"
    name = "Agent Bridge"
    tagline = "Runs requests from a local agent inside Blender"
    maintainer = "Vestak"
    type = "add-on"
    blender_version_min = "4.2.0"
    license = [ "SPDX:MIT" ]
    [permissions]
    network = "Listens on 127.0.0.1:8765 for the local agent"
    files = "Imports local .glb files"
  '';
  addon = pkgs.runCommand "blender-agent-bridge-addon" { nativeBuildInputs = [ pkgs.patch ]; } ''
    mkdir -p src/blender_agent_bridge
    cp ${addonSource} src/blender_agent_bridge/__init__.py
    chmod u+w src/blender_agent_bridge/__init__.py
    (cd src && patch -p1 < ${../patches/blender-agent-bridge-local-glb.patch})
    mkdir -p $out
    cp src/blender_agent_bridge/__init__.py $out/__init__.py
    cp ${manifest} $out/blender_manifest.toml
  '';
  extension = pkgs.runCommand "blender-agent-bridge-extension" { nativeBuildInputs = [ pkgs.zip ]; } ''
    mkdir -p $out
    (cd ${addon} && zip -X -r $out/agent_bridge.zip .)
  '';
  bridge = pkgs.writers.writePython3Bin "blender-bridge" { flakeIgnore = [ "E501" ]; } ''
    """MCP server over standard input and output for the Blender agent bridge."""
    import json
    import sys
    import urllib.request

    url = "http://127.0.0.1:8765"
    if len(sys.argv) == 3 and sys.argv[1] == "--bridge-url":
        url = sys.argv[2].rstrip("/")

    TOOLS = [
        {"name": "run_python", "description": "Run Python inside Blender; assign the answer to result.",
         "inputSchema": {"type": "object", "properties": {"code": {"type": "string"}}, "required": ["code"]}},
        {"name": "import_glb", "description": "Import a local .glb file into the open scene.",
         "inputSchema": {"type": "object", "properties": {"path": {"type": "string"}}, "required": ["path"]}},
    ]
    ROUTES = {"run_python": "/run", "import_glb": "/import-glb"}


    def call(name, arguments):
        data = json.dumps(arguments).encode()
        request = urllib.request.Request(url + ROUTES[name], data=data, headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=90) as response:
            answer = json.load(response)
        text = json.dumps(answer.get("result")) if answer.get("ok") else answer.get("error", "failed")
        return {"content": [{"type": "text", "text": text}], "isError": not answer.get("ok")}


    def reply(ident, result=None, error=None):
        message = {"jsonrpc": "2.0", "id": ident}
        if error is None:
            message["result"] = result
        else:
            message["error"] = error
        sys.stdout.write(json.dumps(message) + "\n")
        sys.stdout.flush()


    for line in sys.stdin:
        if not line.strip():
            continue
        message = json.loads(line)
        ident = message.get("id")
        method = message.get("method")
        if ident is None:
            continue
        if method == "initialize":
            reply(ident, {"protocolVersion": message.get("params", {}).get("protocolVersion", "2025-06-18"),
                          "capabilities": {"tools": {}},
                          "serverInfo": {"name": "blender-agent-bridge", "version": "1.0.0"}})
        elif method == "tools/list":
            reply(ident, {"tools": TOOLS})
        elif method == "tools/call":
            params = message.get("params", {})
            if params.get("name") not in ROUTES:
                reply(ident, error={"code": -32602, "message": "unknown tool"})
                continue
            try:
                reply(ident, call(params["name"], params.get("arguments", {})))
            except OSError as error:
                reply(ident, {"content": [{"type": "text", "text": str(error)}], "isError": True})
        elif method == "ping":
            reply(ident, {})
        else:
            reply(ident, error={"code": -32601, "message": "method not found"})
  '';
in
{
  inherit addon extension bridge;
}
