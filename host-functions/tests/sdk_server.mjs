// The stock MCP TypeScript SDK's server over its Streamable HTTP transport, as a peer for the MCP client's tests:
// node sdk_server.mjs PORT_FILE. Listens on 127.0.0.1 (a port of the system's choice, written to PORT_FILE) at
// /mcp with a tool "echo" and a resource "note://1" that can be subscribed to. When a listening stream opens, it
// announces that the note changed and adds a tool "later", which announces a tool-list change.
import { randomUUID } from "node:crypto";
import { writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { McpServer } from "@modelcontextprotocol/sdk/server/mcp.js";
import { StreamableHTTPServerTransport } from "@modelcontextprotocol/sdk/server/streamableHttp.js";
import { SubscribeRequestSchema } from "@modelcontextprotocol/sdk/types.js";

const [portFile] = process.argv.slice(2);

const mcp = new McpServer(
  { name: "morva-sdk-peer", version: "1.0.0" },
  { capabilities: { resources: { subscribe: true }, tools: { listChanged: true } } }
);
mcp.tool("echo", "Answers its call", async () => ({ content: [{ type: "text", text: "echoed" }] }));
mcp.resource("note", "note://1", async (uri) => ({ contents: [{ uri: uri.href, text: "first note" }] }));
mcp.server.setRequestHandler(SubscribeRequestSchema, async () => ({}));

const transport = new StreamableHTTPServerTransport({ sessionIdGenerator: () => randomUUID() });
await mcp.connect(transport);

let announced = false;
const http = createServer((req, res) => {
  if (req.method === "GET" && !announced) {
    announced = true;
    setTimeout(async () => {
      await mcp.server.sendResourceUpdated({ uri: "note://1" });
      mcp.tool("later", async () => ({ content: [] }));
    }, 300);
  }
  transport.handleRequest(req, res);
});
http.listen(0, "127.0.0.1", () => writeFileSync(portFile, String(http.address().port)));
