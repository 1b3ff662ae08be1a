// Drives `zuno-shell mcp-stdio APP` with the stock MCP TypeScript SDK's client over its stdio transport:
// node sdk_client.mjs ZUNO_SHELL APP. Prints "ok" and exits 0 when every step answered as expected.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [shell, app] = process.argv.slice(2);

function check(condition, what) {
  if (!condition) throw new Error(what);
}

function node(snapshot, htmlId) {
  const found = snapshot.structuredContent.nodes.find((n) => n.htmlId === htmlId);
  check(found, `no node #${htmlId} in the snapshot`);
  return found.id;
}

async function main() {
  // The transport's default environment is minimal: the shell needs the fonts' and the display's variables.
  const transport = new StdioClientTransport({ command: shell, args: ["mcp-stdio", app], env: process.env });
  let negotiated = null;
  transport.setProtocolVersion = (version) => { negotiated = version; };
  const client = new Client({ name: "morva-sdk-check", version: "1.0.0" });
  await client.connect(transport);
  check(negotiated === "2025-06-18", `protocol version ${negotiated}`);
  check(client.getServerVersion().name === "morva-zuno", "server name");

  const { tools } = await client.listTools();
  const names = tools.map((t) => t.name);
  const ui = names.filter((n) => n.startsWith("ui:"));
  check(ui.length === 9, `ui tools: ${ui.join(",")}`);
  check(names.includes("demo:echo"), `app tools: ${names.join(",")}`);

  const echoed = await client.callTool({ name: "demo:echo", arguments: { m: "hello" } });
  check(!echoed.isError && echoed.structuredContent.m === "hello", `echo: ${JSON.stringify(echoed)}`);

  let snapshot = await client.callTool({ name: "ui:snapshot", arguments: {} });
  const go = node(snapshot, "go");
  const clicked = await client.callTool({ name: "ui:click", arguments: { nodeId: String(go) } });
  check(!clicked.isError, `click: ${JSON.stringify(clicked)}`);
  const screen = await client.readResource({ uri: "zuno://data/demo/screen" });
  check(screen.contents[0].text === '"clicked"', `screen: ${JSON.stringify(screen)}`);

  snapshot = await client.callTool({ name: "ui:snapshot", arguments: {} });
  const q = String(node(snapshot, "q"));
  const typed = await client.callTool({ name: "ui:type_text", arguments: { nodeId: q, text: "hi" } });
  check(!typed.isError, `type_text: ${JSON.stringify(typed)}`);
  const read = await client.callTool({ name: "ui:read_node", arguments: { nodeId: q } });
  check(read.structuredContent.value === "hi", `read_node: ${JSON.stringify(read)}`);

  await client.close();
  console.log("ok");
}

main().catch((error) => {
  console.error(`sdk client: ${error.stack || error}`);
  process.exit(1);
});
