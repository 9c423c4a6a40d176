<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>commands</name>
    <message>
        <source>你输入的数据长度格式有误!</source>
        <translation>The register count you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的数据长度格式有误,正确的值应该为1-24!</source>
        <translation>The register count you entered is not valid; it must be 1-24!</translation>
    </message>
    <message>
        <source>你输入的值有误!</source>
        <translation>The value you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的原设备地址格式有误!</source>
        <translation>The present device address you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的目标设备地址格式有误!</source>
        <translation>The new device address you entered is not valid!</translation>
    </message>
    <message>
        <source>请指定正确的设备地址，正确值范围为1-35</source>
        <translation>Please give a valid device address, from 1 to 35</translation>
    </message>
    <message>
        <source>请指定正确的设备地址，正确值范围为1-35!</source>
        <translation>Please give a valid device address, from 1 to 35!</translation>
    </message>
    <message>
        <source>你输入的定时时长格式有误，应该为数字，值范围为100-60000!</source>
        <translation>The poll interval you entered is not valid; it must be a number from 100 to 60000!</translation>
    </message>
    <message>
        <source>你输入的定时时长格式有误，应该为数字，值范围为50-60000!</source>
        <translation>The poll interval you entered is not valid; it must be a number from 50 to 60000!</translation>
    </message>
    <message>
        <source>你输入的设备地址格式有误!</source>
        <translation>The device address you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的功能码格式有误!</source>
        <translation>The function code you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的起始地址格式有误!</source>
        <translation>The start address you entered is not valid!</translation>
    </message>
    <message>
        <source>打开串口出错，请确定串口是否已被占用</source>
        <translation>The serial port could not be opened; check whether another program is using it</translation>
    </message>
    <message>
        <source>请选择端口</source>
        <translation>Please choose a port</translation>
    </message>
    <message>
        <source>请检查串口端口,串口端口%1无法打开!</source>
        <translation>Please check the serial port: serial port %1 cannot be opened!</translation>
    </message>
    <message>
        <source>KOVA系统出错提示</source>
        <translation>KOVA system error</translation>
    </message>
    <message>
        <source>所选的串行端口已被其他设备所使用!</source>
        <translation>The selected serial port is in use by another device!</translation>
    </message>
    <message>
        <source>系统信息</source>
        <translation>System information</translation>
    </message>
    <message>
        <source>串口设置保存失败：无法写入设置文件 %1（%2）</source>
        <translation>The port settings were not saved: the settings file %1 cannot be written (%2)</translation>
    </message>
    <message>
        <source>系统提示</source>
        <translation>System notice</translation>
    </message>
    <message>
        <source>串口设置保存成功</source>
        <translation>The port settings were saved</translation>
    </message>
    <message>
        <source>地址已验证: %1</source>
        <translation>address verified: %1</translation>
    </message>
    <message>
        <source>地址未验证: 验证被中断</source>
        <translation>address not verified: the check was interrupted</translation>
    </message>
    <message>
        <source>地址未验证: %1 未能查询</source>
        <translation>address not verified: %1 could not be queried</translation>
    </message>
    <message>
        <source>地址未验证: %1 无应答</source>
        <translation>address not verified: no reply from %1</translation>
    </message>
    <message>
        <source>地址未验证: %1 应答%2</source>
        <translation>address not verified: %1 replied %2</translation>
    </message>
    <message>
        <source>原地址 %1 仍有应答</source>
        <translation>the old address %1 still replies</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>地址未更改: 设备拒绝 (%1)</source>
        <translation>address not changed: the device refused (%1)</translation>
    </message>
    <message>
        <source>地址未验证: 更改命令无应答</source>
        <translation>address not verified: no reply to the change</translation>
    </message>
    <message>
        <source>地址未验证: 更改命令应答%1</source>
        <translation>address not verified: the change got %1</translation>
    </message>
    <message>
        <source>地址 %1 已有设备应答</source>
        <translation>a device already answers at %1</translation>
    </message>
    <message>
        <source>旧地址无应答 (预期)</source>
        <translation>old address silent (expected)</translation>
    </message>
    <message>
        <source>站点地址须为 %1 至 %2</source>
        <translation>A station address is %1 to %2</translation>
    </message>
    <message>
        <source>地址 %1 已在列表中</source>
        <translation>Address %1 is listed already</translation>
    </message>
    <message>
        <source>第 %1 项（地址 &quot;%2&quot;）：%3</source>
        <translation>entry %1 (address &quot;%2&quot;): %3</translation>
    </message>
    <message>
        <source>第 %1 项起的 %2 项未读：列表最多 %3 个站点</source>
        <translation>%2 entries from entry %1 on not read: the list holds at most %3 stations</translation>
    </message>
</context>
<context>
    <name>commands::StripStatus</name>
    <message>
        <source>已打开</source>
        <translation>open</translation>
    </message>
    <message>
        <source>未打开</source>
        <translation>not open</translation>
    </message>
    <message>
        <source>已断开</source>
        <translation>disconnected</translation>
    </message>
    <message>
        <source>串口未打开</source>
        <translation>port not open</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <comment>port state: reason</comment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>已关闭</source>
        <translation>closed</translation>
    </message>
    <message>
        <source>（经 TCP 连接，波特率列表与串口参数不起作用）</source>
        <translation> (over TCP: the baud-rate list and the line settings have no effect)</translation>
    </message>
    <message>
        <source>已恢复（断开 %1 秒）</source>
        <translation>back after %1 s</translation>
    </message>
    <message>
        <source>已断开，正在重试</source>
        <translation>lost, trying again</translation>
    </message>
</context>
<context>
    <name>commands::TrafficLogFile</name>
    <message>
        <source>无法写入通信记录文件 %1（%2）</source>
        <translation>Cannot write the traffic log %1 (%2)</translation>
    </message>
    <message>
        <source>通信记录写入失败 %1（%2）</source>
        <translation>Writing the traffic log %1 failed (%2)</translation>
    </message>
</context>
<context>
    <name>core::Dropped</name>
    <message>
        <source>丢弃：事务号不符</source>
        <translation>dropped: transaction id</translation>
    </message>
    <message>
        <source>丢弃：协议号不符</source>
        <translation>dropped: protocol id</translation>
    </message>
    <message>
        <source>丢弃：长度不符</source>
        <translation>dropped: length</translation>
    </message>
    <message>
        <source>丢弃：请求前的残留</source>
        <translation>dropped: left before a request</translation>
    </message>
</context>
<context>
    <name>core::ExchangeStats</name>
    <message>
        <source>应答 %1</source>
        <translation>ok %1</translation>
    </message>
    <message>
        <source>往返 %1/%2 ms</source>
        <translation>rtt %1/%2 ms</translation>
    </message>
    <message>
        <source>丢弃 %1</source>
        <translation>dropped %1</translation>
    </message>
</context>
<context>
    <name>core::Verdict</name>
    <message>
        <source>正常</source>
        <translation>ok</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>timeout</translation>
    </message>
    <message>
        <source>短帧</source>
        <translation>short</translation>
    </message>
    <message>
        <source>校验错</source>
        <translation>CRC error</translation>
    </message>
    <message>
        <source>地址不符</source>
        <translation>wrong address</translation>
    </message>
    <message>
        <source>功能码不符</source>
        <translation>wrong function</translation>
    </message>
    <message>
        <source>异常</source>
        <translation>exception</translation>
    </message>
    <message>
        <source>超长</source>
        <translation>too long</translation>
    </message>
    <message>
        <source>未请求</source>
        <translation>unsolicited</translation>
    </message>
    <message>
        <source>网关：设备无应答</source>
        <translation>gateway: no reply</translation>
    </message>
    <message>
        <source>未发送</source>
        <translation>not sent</translation>
    </message>
</context>
<context>
    <name>mqtt</name>
    <message>
        <source>代理不接受 MQTT 3.1.1 协议</source>
        <translation>the broker does not accept MQTT 3.1.1</translation>
    </message>
    <message>
        <source>代理拒绝了客户端标识</source>
        <translation>the broker refused the client id</translation>
    </message>
    <message>
        <source>用户名或密码错误</source>
        <translation>wrong user name or password</translation>
    </message>
    <message>
        <source>未获授权（用户名或密码错误，或无权连接）</source>
        <translation>not authorised (wrong user name or password, or no right to connect)</translation>
    </message>
    <message>
        <source>MQTT 客户端无法创建</source>
        <translation>The MQTT client cannot be created</translation>
    </message>
    <message>
        <source>MQTT TLS 设置失败：%1</source>
        <translation>MQTT TLS setup failed: %1</translation>
    </message>
    <message>
        <source>MQTT 代理 %1:%2 拒绝登录：%3，已停止重连</source>
        <translation>The MQTT broker %1:%2 refused the login: %3; no more reconnecting</translation>
    </message>
    <message>
        <source>MQTT CA 文件无法读取：%1</source>
        <translation>The MQTT CA file cannot be read: %1</translation>
    </message>
    <message>
        <source>MQTT 代理地址为空</source>
        <translation>The MQTT broker URL is empty</translation>
    </message>
    <message>
        <source>MQTT 代理地址无效：%1</source>
        <translation>The MQTT broker URL is not valid: %1</translation>
    </message>
    <message>
        <source>MQTT 代理地址须以 mqtt:// 或 mqtts:// 开头</source>
        <translation>The MQTT broker URL must begin with mqtt:// or mqtts://</translation>
    </message>
    <message>
        <source>MQTT 代理地址缺少主机名</source>
        <translation>The MQTT broker URL has no host name</translation>
    </message>
    <message>
        <source>MQTT 代理地址中不能含用户名或密码，请在用户名、密码设置中填写</source>
        <translation>The MQTT broker URL must not hold a user name or password; enter them in the user name and password settings</translation>
    </message>
    <message>
        <source>MQTT 代理地址只能含主机名和端口</source>
        <translation>The MQTT broker URL may hold only a host name and a port</translation>
    </message>
    <message>
        <source>MQTT 代理端口须在 1 到 65535 之间</source>
        <translation>The MQTT broker port must lie between 1 and 65535</translation>
    </message>
    <message>
        <source>MQTT 主题前缀为空</source>
        <translation>The MQTT topic prefix is empty</translation>
    </message>
    <message>
        <source>MQTT 主题前缀不能含 + 或 #</source>
        <translation>The MQTT topic prefix must not contain + or #</translation>
    </message>
    <message>
        <source>MQTT 主题前缀不能以 / 开头或结尾，也不能含空的层级</source>
        <translation>The MQTT topic prefix must not begin or end with / nor contain an empty level</translation>
    </message>
    <message>
        <source>MQTT 主题前缀无效</source>
        <translation>The MQTT topic prefix is not valid</translation>
    </message>
    <message>
        <source>MQTT 未启用</source>
        <translation>MQTT off</translation>
    </message>
    <message>
        <source>MQTT 连接中 (排队 %1)</source>
        <translation>MQTT connecting (%1 queued)</translation>
    </message>
    <message>
        <source>MQTT 连接中</source>
        <translation>MQTT connecting</translation>
    </message>
    <message>
        <source>MQTT 已连接 (排队 %1)</source>
        <translation>MQTT connected (%1 queued)</translation>
    </message>
    <message>
        <source>MQTT 已连接</source>
        <translation>MQTT connected</translation>
    </message>
    <message>
        <source>MQTT 重连中 (排队 %1)</source>
        <translation>MQTT reconnecting (%1 queued)</translation>
    </message>
    <message>
        <source>MQTT 登录被拒绝</source>
        <translation>MQTT login refused</translation>
    </message>
    <message>
        <source>%1 无法加载：%2</source>
        <translation>%1 could not be loaded: %2</translation>
    </message>
    <message>
        <source>拒绝代码 %1（%2）</source>
        <translation>refusal code %1 (%2)</translation>
    </message>
    <message>
        <source>%1 秒内没有应答</source>
        <translation>no answer within %1 s</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <comment>failure (library&apos;s message)</comment>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>代理拒绝发布 %1：%2</source>
        <translation>the broker refuses %1: %2</translation>
    </message>
    <message>
        <source>MQTT 主题前缀不能以 $ 开头（代理保留的主题）</source>
        <translation>The MQTT topic prefix cannot start with $ (the broker&apos;s own topics)</translation>
    </message>
    <message>
        <source>MQTT CA 文件是一个文件夹：%1</source>
        <translation>The MQTT CA file is a folder: %1</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <comment>state: reason</comment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>代理不接受 MQTT 5 协议</source>
        <translation>the broker does not accept MQTT 5</translation>
    </message>
</context>
<context>
    <name>record</name>
    <message>
        <source>无法打开 %1：%2</source>
        <translation>cannot open %1: %2</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>cannot write %1: %2</translation>
    </message>
    <message>
        <source>没有打开的记录文件</source>
        <translation>no recording file is open</translation>
    </message>
</context>
<context>
    <name>serial</name>
    <message>
        <source>COM%1 没有对应的串口设备</source>
        <translation>COM%1 stands for no serial device</translation>
    </message>
    <message>
        <source>COM%1 (%2 -&gt; %3): 设备不存在</source>
        <translation>COM%1 (%2 -&gt; %3): no such device</translation>
    </message>
    <message>
        <source>设备不存在 (%1)</source>
        <translation>no such device (%1)</translation>
    </message>
    <message>
        <source>设备被其他程序占用或没有访问权限 (%1)；Linux 下请把用户加入 dialout 组</source>
        <translation>the device is in use by another program or access is denied (%1); on Linux add the user to the dialout group</translation>
    </message>
    <message>
        <source>COM%1 (%2): 设备已断开 (%3)</source>
        <translation>COM%1 (%2): device disconnected (%3)</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>a folder</translation>
    </message>
    <message>
        <source>命名管道 (FIFO)</source>
        <translation>a named pipe (FIFO)</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>a device</translation>
    </message>
    <message>
        <source>特殊文件</source>
        <translation>a special file</translation>
    </message>
    <message>
        <source>%1不是普通文件，而是%2</source>
        <translation>%1 is not a regular file but %2</translation>
    </message>
    <message>
        <source>什么也没有写入</source>
        <translation>nothing was written</translation>
    </message>
    <message>
        <source>%1 (ports/ 文件夹中没有此项)</source>
        <translation>%1 (no entry in ports/)</translation>
    </message>
    <message>
        <source>COM%1 不打开：%2</source>
        <translation>COM%1 does not open: %2</translation>
    </message>
    <message>
        <source>链接 -&gt; %1，目标不存在或成环</source>
        <translation>a link -&gt; %1 whose target is missing or loops</translation>
    </message>
    <message>
        <source>无法读取</source>
        <translation>cannot be read</translation>
    </message>
    <message>
        <source>普通文件</source>
        <translation>a plain file</translation>
    </message>
    <message>
        <source>%1 不是可读的文件夹（%2）</source>
        <translation>%1 is not a readable folder (%2)</translation>
    </message>
    <message>
        <source>串口未打开</source>
        <translation>port not open</translation>
    </message>
</context>
<context>
    <name>ui::BusTableModel</name>
    <message>
        <source>%1 秒前</source>
        <translation>%1 s ago</translation>
    </message>
    <message>
        <source>%1 分 %2 秒前</source>
        <translation>%1 min %2 s ago</translation>
    </message>
    <message>
        <source>%1 小时 %2 分前</source>
        <translation>%1 h %2 min ago</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>最近判定</source>
        <translation>Last verdict</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>Timeout</translation>
    </message>
    <message>
        <source>校验错</source>
        <translation>CRC</translation>
    </message>
    <message>
        <source>异常</source>
        <translation>Exception</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>往返中位数</source>
        <translation>RTT median</translation>
    </message>
    <message>
        <source>往返 P95</source>
        <translation>RTT p95</translation>
    </message>
    <message>
        <source>最近应答</source>
        <translation>Last answer</translation>
    </message>
</context>
<context>
    <name>ui::BusWindow</name>
    <message>
        <source>总线轮询</source>
        <translation>Bus poll</translation>
    </message>
    <message>
        <source>站点地址</source>
        <translation>Station address</translation>
    </message>
    <message>
        <source>要加入列表的站点地址（1–247）</source>
        <translation>The address of the station to add to the list (1–247)</translation>
    </message>
    <message>
        <source>站点名称</source>
        <translation>Station name</translation>
    </message>
    <message>
        <source>名称（可不填）</source>
        <translation>Name (optional)</translation>
    </message>
    <message>
        <source>添加站点</source>
        <translation>Add station</translation>
    </message>
    <message>
        <source>把该地址加入站点列表</source>
        <translation>Add this address to the station list</translation>
    </message>
    <message>
        <source>删除所选</source>
        <translation>Remove selected</translation>
    </message>
    <message>
        <source>从列表中删除所选的站点</source>
        <translation>Remove the selected stations from the list</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>开始轮询</source>
        <translation>Start polling</translation>
    </message>
    <message>
        <source>按列表逐个查询站点，使用主窗口的功能码、起始地址与数据长度</source>
        <translation>Read the listed stations in turn, with the main window&apos;s function, start and count</translation>
    </message>
    <message>
        <source>停止轮询</source>
        <translation>Stop polling</translation>
    </message>
    <message>
        <source>本次查询结束后停止</source>
        <translation>Stop after the read under way</translation>
    </message>
    <message>
        <source>计数清零</source>
        <translation>Clear counters</translation>
    </message>
    <message>
        <source>各站点的计数与往返时间从零开始</source>
        <translation>Every station&apos;s counts and round trips start again from zero</translation>
    </message>
    <message>
        <source>复制表格</source>
        <translation>Copy table</translation>
    </message>
    <message>
        <source>把表格以 CSV 格式复制到剪贴板</source>
        <translation>Copy the table to the clipboard as CSV</translation>
    </message>
    <message>
        <source>另存为 CSV</source>
        <translation>Save as CSV</translation>
    </message>
    <message>
        <source>把表格保存为 CSV 文件</source>
        <translation>Save the table as a CSV file</translation>
    </message>
    <message>
        <source>轮询间隔</source>
        <translation>Poll interval</translation>
    </message>
    <message>
        <source>轮询状态</source>
        <translation>Poll state</translation>
    </message>
    <message>
        <source>站点</source>
        <translation>Stations</translation>
    </message>
    <message>
        <source>轮询暂停：总线正被其他工具占用（总线扫描或调试记录），结束后自动继续；暂停期间不计数。</source>
        <translation>Polling paused: another tool (the bus scan or the commissioning record) holds the line; polling goes on when it ends, and nothing is counted meanwhile.</translation>
    </message>
    <message>
        <source>站点列表为空：请先添加站点，或在总线扫描中“加入轮询”。</source>
        <translation>The station list is empty: add stations, or use “Add to bus poll” in the bus scan.</translation>
    </message>
    <message>
        <source>每轮间隔 %1 ms：%2 个站点一轮在线路上需要 %1 ms，长于定时时长 %3 ms。</source>
        <translation>A round every %1 ms: a round of %2 stations takes %1 ms on the line, longer than the timer interval of %3 ms.</translation>
    </message>
    <message>
        <source>每轮间隔 %1 ms（定时时长）。</source>
        <translation>A round every %1 ms (the timer interval).</translation>
    </message>
    <message>
        <source>轮询已停止，完成 %1 轮。</source>
        <translation>Polling stopped after %1 round(s).</translation>
    </message>
    <message>
        <source>轮询已停止：串口未打开。</source>
        <translation>Polling stopped: the port is not open.</translation>
    </message>
    <message>
        <source>轮询已停止：串口已断开（%1）。</source>
        <translation>Polling stopped: the port was lost (%1).</translation>
    </message>
    <message>
        <source>sensortool.ini 中的站点未读入：%1</source>
        <translation>Stations of sensortool.ini left out: %1</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
</context>
<context>
    <name>ui::ChannelText</name>
    <message>
        <source>光照度</source>
        <translation>Illuminance</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>湿度</source>
        <translation>Humidity</translation>
    </message>
    <message>
        <source>风速</source>
        <translation>Wind speed</translation>
    </message>
    <message>
        <source>错误读数</source>
        <translation>error reading</translation>
    </message>
</context>
<context>
    <name>ui::Desk</name>
    <message>
        <source>无法保存 %1（%2）</source>
        <translation>Cannot save %1 (%2)</translation>
    </message>
    <message>
        <source>无法保存设置 %1（%2）</source>
        <translation>Cannot save the settings %1 (%2)</translation>
    </message>
    <message>
        <source>调试日志 %1 未写入（%2）</source>
        <translation>The commissioning journal %1 was not written (%2)</translation>
    </message>
</context>
<context>
    <name>ui::FrmMain</name>
    <message>
        <source>数据采集通讯状态指示</source>
        <translation>Communication status of the data acquisition</translation>
    </message>
    <message>
        <source>TX8812光照度风速及温湿茺传感器工具软件</source>
        <translation>TX8812 illuminance, wind speed, temperature and humidity sensor tool</translation>
    </message>
    <message>
        <source>MODBUS设置</source>
        <translation>MODBUS settings</translation>
    </message>
    <message>
        <source>设备地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>功 能 码</source>
        <translation>Func</translation>
    </message>
    <message>
        <source>超始地址</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>数据长度</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>观察窗</source>
        <translation>Readings</translation>
    </message>
    <message>
        <source>光 照 度</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>温     度</source>
        <translation>Temp</translation>
    </message>
    <message>
        <source>湿     度</source>
        <translation>Humid</translation>
    </message>
    <message>
        <source>风     速</source>
        <translation>Wind</translation>
    </message>
    <message>
        <source>数据查询操作</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>定时时长(ms)</source>
        <translation>Interval (ms)</translation>
    </message>
    <message>
        <source>单次</source>
        <translation>Once</translation>
    </message>
    <message>
        <source>循环</source>
        <translation>Poll</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>主动上传模式</source>
        <translation>Listen</translation>
    </message>
    <message>
        <source>二次开发命令观察窗口</source>
        <translation>Frames on the line</translation>
    </message>
    <message>
        <source>发送命令:</source>
        <translation>Request:</translation>
    </message>
    <message>
        <source>接收命令:</source>
        <translation>Reply:</translation>
    </message>
    <message>
        <source>串口设置</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>串口号</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud</translation>
    </message>
    <message>
        <source>保存设置</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>运行状态指示</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>误码率</source>
        <translation>Events received</translation>
    </message>
    <message>
        <source>测试统计</source>
        <translation>Polls sent</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>量程缩放系数</source>
        <translation>Scale factor</translation>
    </message>
    <message>
        <source>值范围为：0.2000-5.0000</source>
        <translation>Range: 0.2000-5.0000</translation>
    </message>
    <message>
        <source>读出</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>通讯方式</source>
        <translation>Comm mode</translation>
    </message>
    <message>
        <source>值范围为：1-查询方式  2-主动上传及查询兼容模式</source>
        <translation>Range: 1-query only  2-active upload and query</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>主动上传定时间隔</source>
        <translation>Upload interval</translation>
    </message>
    <message>
        <source>值范围为：1-65000</source>
        <translation>Range: 1-65000</translation>
    </message>
    <message>
        <source>设备地址修改操作</source>
        <translation>Device address</translation>
    </message>
    <message>
        <source>将地址       改为</source>
        <translation>Change       to</translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>读地址</source>
        <translation>Read addr</translation>
    </message>
    <message>
        <source>地址值范围为：1-35</source>
        <translation>Address range: 1-35</translation>
    </message>
</context>
<context>
    <name>ui::LineDialog</name>
    <message>
        <source>串口参数</source>
        <translation>Line settings</translation>
    </message>
    <message>
        <source>无校验 (N)</source>
        <translation>None (N)</translation>
    </message>
    <message>
        <source>偶校验 (E)</source>
        <translation>Even (E)</translation>
    </message>
    <message>
        <source>奇校验 (O)</source>
        <translation>Odd (O)</translation>
    </message>
    <message>
        <source>校验位</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>校验位(&amp;P)：</source>
        <translation>&amp;Parity:</translation>
    </message>
    <message>
        <source>停止位(&amp;S)：</source>
        <translation>&amp;Stop bits:</translation>
    </message>
    <message>
        <source>数据位固定为 8。波特率在主窗口中选择，保存在 comm.set 中；校验位与停止位保存在 sensortool.ini 中，立即生效。</source>
        <translation>Data bits are always 8. The baud rate is chosen in the main window and kept in comm.set; parity and stop bits are kept in sensortool.ini and take effect at once.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>当前端口经 TCP 连接（%1）：校验位与停止位在此不起作用，由串口服务器或网关决定。</source>
        <translation>The current port is a line over TCP (%1): parity and stop bits have no effect here; the device server or gateway sets them.</translation>
    </message>
</context>
<context>
    <name>ui::MqttControl</name>
    <message>
        <source>MQTT 密码</source>
        <translation>MQTT password</translation>
    </message>
    <message>
        <source>MQTT 代理 %1 用户 %2 的密码：</source>
        <translation>Password of user %2 at the MQTT broker %1:</translation>
    </message>
    <message>
        <source>MQTT 未启用（未输入密码）</source>
        <translation>MQTT off (no password given)</translation>
    </message>
    <message>
        <source>MQTT 未启用：%1</source>
        <translation>MQTT off: %1</translation>
    </message>
    <message>
        <source>密码无法保存：系统密钥环不可用，%1 也无法写入</source>
        <translation>The password cannot be kept: the system keychain is not available and %1 cannot be written</translation>
    </message>
    <message>
        <source>MQTT 无法启动</source>
        <translation>MQTT cannot start</translation>
    </message>
    <message>
        <source>MQTT 排队 %1</source>
        <translation>MQTT %1 queued</translation>
    </message>
</context>
<context>
    <name>ui::MqttDialog</name>
    <message>
        <source>MQTT 发布</source>
        <translation>MQTT publishing</translation>
    </message>
    <message>
        <source>证书 (*.pem *.crt);;所有文件 (*)</source>
        <translation>Certificates (*.pem *.crt);;All files (*)</translation>
    </message>
    <message>
        <source>代理地址</source>
        <translation>Broker URL</translation>
    </message>
    <message>
        <source>mqtt://主机:端口（默认 1883）或 mqtts://主机:端口（默认 8883）</source>
        <translation>mqtt://host:port (1883 by default) or mqtts://host:port (8883 by default)</translation>
    </message>
    <message>
        <source>CA 文件</source>
        <translation>CA file</translation>
    </message>
    <message>
        <source>mqtts:// 的 CA 证书；留空则用系统的证书</source>
        <translation>The CA certificate for mqtts://; empty: the system&apos;s certificates</translation>
    </message>
    <message>
        <source>浏览…</source>
        <translation>Browse…</translation>
    </message>
    <message>
        <source>选择 CA 文件</source>
        <translation>Choose the CA file</translation>
    </message>
    <message>
        <source>客户端 ID</source>
        <translation>Client id</translation>
    </message>
    <message>
        <source>每台电脑各用一个；留空则自动生成</source>
        <translation>One for each computer; empty: the library makes one</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>留空则匿名登录</source>
        <translation>Empty: log in anonymously</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>不勾选“记住密码”时只在本次运行中使用</source>
        <translation>Used for this run only unless &quot;Remember password&quot; is ticked</translation>
    </message>
    <message>
        <source>记住密码</source>
        <translation>Remember password</translation>
    </message>
    <message>
        <source>主题前缀</source>
        <translation>Topic prefix</translation>
    </message>
    <message>
        <source>主题为 前缀/地址/…；各总线的地址重复时请各用一个前缀</source>
        <translation>Topics are prefix/address/…; give each bus its own prefix when addresses repeat between buses</translation>
    </message>
    <message>
        <source>离线判定次数</source>
        <translation>Failures before offline</translation>
    </message>
    <message>
        <source>连续这么多次查询失败后，该地址的状态发布为 offline</source>
        <translation>After this many failed queries in a row the station&apos;s availability is published as offline</translation>
    </message>
    <message>
        <source>发布读数</source>
        <translation>Publish readings</translation>
    </message>
    <message>
        <source>把每次查询的读数发布到 MQTT 代理</source>
        <translation>Publish the reading of every query to the MQTT broker</translation>
    </message>
    <message>
        <source>代理地址(&amp;U)：</source>
        <translation>Broker &amp;URL:</translation>
    </message>
    <message>
        <source>CA 文件：</source>
        <translation>CA file:</translation>
    </message>
    <message>
        <source>客户端 ID：</source>
        <translation>Client id:</translation>
    </message>
    <message>
        <source>用户名：</source>
        <translation>User name:</translation>
    </message>
    <message>
        <source>密码：</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>主题前缀：</source>
        <translation>Topic prefix:</translation>
    </message>
    <message>
        <source>失败几次后离线：</source>
        <translation>Offline after failures:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>把密码保存在系统的密钥环中（不可用时保存在设置文件夹中只有本用户可读的文件里，不在 sensortool.ini 中）；否则每次启动时询问</source>
        <translation>Keep the password in the system keychain (without one, in a file of the settings folder that only you may read; never in sensortool.ini); otherwise it is asked at each start</translation>
    </message>
    <message>
        <source>密码保存在系统的密钥环中</source>
        <translation>The password is kept in the system keychain</translation>
    </message>
    <message>
        <source>系统密钥环不可用：密码保存在 %1 中（只有本用户可读）</source>
        <translation>No system keychain: the password is kept in %1 (only you may read it)</translation>
    </message>
    <message>
        <source>Home Assistant 自动发现</source>
        <translation>Home Assistant discovery</translation>
    </message>
    <message>
        <source>在 homeassistant/ 下为每个地址发布设备配置（保留消息），Home Assistant 即自动添加其传感器</source>
        <translation>Publishes a device config (retained) for each address under homeassistant/, so that Home Assistant adds its sensors by itself</translation>
    </message>
</context>
<context>
    <name>ui::Preferences</name>
    <message>
        <source>无法写入设置的草稿</source>
        <translation>the settings draft could not be written</translation>
    </message>
    <message>
        <source>写入的设置读回不完整</source>
        <translation>the written settings did not read back whole</translation>
    </message>
</context>
<context>
    <name>ui::RecordDialog</name>
    <message>
        <source>时间 %1，%2，%3 波特率</source>
        <translation>Time %1, %2, %3 baud</translation>
    </message>
    <message>
        <source>地址 %1（原地址 %2）</source>
        <translation>Address %1 (formerly %2)</translation>
    </message>
    <message>
        <source>地址 %1</source>
        <translation>Address %1</translation>
    </message>
    <message>
        <source>量程缩放系数</source>
        <translation>Range scaling coefficient</translation>
    </message>
    <message>
        <source>通讯方式</source>
        <translation>Communication mode</translation>
    </message>
    <message>
        <source>主动上传定时间隔</source>
        <translation>Active upload interval</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>读数：%1（往返 %2）</source>
        <translation>Reading: %1 (round trip %2)</translation>
    </message>
    <message>
        <source>通信统计：请求 %1，正常 %2，往返中位数 %3，95% %4</source>
        <translation>Exchanges: %1 requests, %2 ok, round trip median %3, 95% %4</translation>
    </message>
    <message>
        <source>注意：部分读取未得到有效应答，见各项判定。</source>
        <translation>Note: some reads got no valid reply; see the verdict of each.</translation>
    </message>
    <message>
        <source>调试记录</source>
        <translation>Commissioning record</translation>
    </message>
    <message>
        <source>操作员备注</source>
        <translation>Operator&apos;s note</translation>
    </message>
    <message>
        <source>安装位置、调试人员等，写入记录</source>
        <translation>Place of installation, who commissioned it and so on; goes into the record</translation>
    </message>
    <message>
        <source>记录摘要</source>
        <translation>Record summary</translation>
    </message>
    <message>
        <source>生成</source>
        <translation>Make</translation>
    </message>
    <message>
        <source>从设备读回三个参数和一次读数，生成调试记录</source>
        <translation>Read the three parameters and one reading back from the device and make the record</translation>
    </message>
    <message>
        <source>重新开始</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>通信统计从现在起重新计数</source>
        <translation>Count the exchanges again from now on</translation>
    </message>
    <message>
        <source>保存 JSON…</source>
        <translation>Save JSON…</translation>
    </message>
    <message>
        <source>把记录保存为 JSON 文件（键名固定，供程序读取）</source>
        <translation>Save the record as a JSON file (fixed keys, for programs)</translation>
    </message>
    <message>
        <source>保存 PDF…</source>
        <translation>Save PDF…</translation>
    </message>
    <message>
        <source>把记录保存为可打印的一页 A4 PDF</source>
        <translation>Save the record as one printable A4 page (PDF)</translation>
    </message>
    <message>
        <source>传感器：%1，地址 %2</source>
        <translation>Sensor: %1, address %2</translation>
    </message>
    <message>
        <source>“设备地址”中不是有效地址</source>
        <translation>The device address field holds no valid address</translation>
    </message>
    <message>
        <source>通信统计自 %1 起</source>
        <translation>Exchanges counted since %1</translation>
    </message>
    <message>
        <source>正在读取…</source>
        <translation>Reading…</translation>
    </message>
    <message>
        <source>调试记录-地址%1-%2.%3</source>
        <translation>record-address%1-%2.%3</translation>
    </message>
    <message>
        <source>保存调试记录</source>
        <translation>Save the commissioning record</translation>
    </message>
    <message>
        <source>JSON 文件 (*.json)</source>
        <translation>JSON files (*.json)</translation>
    </message>
    <message>
        <source>无法保存 %1（%2）</source>
        <translation>Cannot save %1 (%2)</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>总线扫描或地址验证正在进行，结束后再生成记录。</source>
        <translation>A bus scan or an address check is running; make the record when it has ended.</translation>
    </message>
</context>
<context>
    <name>ui::RecordPdf</name>
    <message>
        <source>量程缩放系数</source>
        <translation>Range scaling coefficient</translation>
    </message>
    <message>
        <source>通讯方式</source>
        <translation>Communication mode</translation>
    </message>
    <message>
        <source>主动上传定时间隔</source>
        <translation>Active upload interval</translation>
    </message>
    <message>
        <source>未读到（%1）</source>
        <translation>not read (%1)</translation>
    </message>
    <message>
        <source>（查询）</source>
        <translation> (query)</translation>
    </message>
    <message>
        <source>（主动上传和查询）</source>
        <translation> (active upload and query)</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>    寄存器值 %1</source>
        <translation>    register value %1</translation>
    </message>
    <message>
        <source>传感器调试记录 地址 %1</source>
        <translation>Sensor commissioning record, address %1</translation>
    </message>
    <message>
        <source>无法创建 PDF 文件</source>
        <translation>Cannot create the PDF file</translation>
    </message>
    <message>
        <source>传感器调试记录</source>
        <translation>Sensor commissioning record</translation>
    </message>
    <message>
        <source>设备与线路</source>
        <translation>Device and line</translation>
    </message>
    <message>
        <source>记录时间</source>
        <translation>Recorded</translation>
    </message>
    <message>
        <source>yyyy年M月d日 HH:mm:ss</source>
        <translation>yyyy-MM-dd HH:mm:ss</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>%1 bit/s，8 数据位，无校验，1 停止位</source>
        <translation>%1 bit/s, 8 data bits, no parity, 1 stop bit</translation>
    </message>
    <message>
        <source>设备地址</source>
        <translation>Device address</translation>
    </message>
    <message>
        <source>%1（本次由 %2 修改而来）</source>
        <translation>%1 (changed from %2 in this session)</translation>
    </message>
    <message>
        <source>参数（从设备读回）</source>
        <translation>Parameters (read back from the device)</translation>
    </message>
    <message>
        <source>读数</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>判定</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>往返时间</source>
        <translation>Round trip</translation>
    </message>
    <message>
        <source>通信统计（自记录开始）</source>
        <translation>Exchanges (since the record began)</translation>
    </message>
    <message>
        <source>请求</source>
        <translation>Requests</translation>
    </message>
    <message>
        <source>正常应答</source>
        <translation>Replies ok</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failures</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>中位数 %1，95% %2</source>
        <translation>median %1, 95% %2</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>（无）</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>调试人员</source>
        <translation>Commissioned by</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>寄存器</source>
        <translation>Registers</translation>
    </message>
    <message>
        <source>%1 %2 · %3 · 完整数据见同名 JSON 记录</source>
        <translation>%1 %2 · %3 · the full data is in the JSON record of the same name</translation>
    </message>
    <message>
        <source>各项读取均已得到应答</source>
        <translation>every read was answered</translation>
    </message>
    <message>
        <source>部分读取未得到有效应答</source>
        <translation>some reads got no valid reply</translation>
    </message>
    <message>
        <source>无法写入 PDF 文件</source>
        <translation>Cannot write the PDF file</translation>
    </message>
    <message>
        <source>已中断</source>
        <translation>interrupted</translation>
    </message>
    <message>
        <source>未进行</source>
        <translation>not done</translation>
    </message>
</context>
<context>
    <name>ui::RegistersWindow</name>
    <message>
        <source>寄存器</source>
        <translation>Registers</translation>
    </message>
    <message>
        <source>站号</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>读写的站号（1–247）</source>
        <translation>The station to read and write (1–247)</translation>
    </message>
    <message>
        <source>01 读线圈</source>
        <translation>01 read coils</translation>
    </message>
    <message>
        <source>02 读离散输入</source>
        <translation>02 read discrete inputs</translation>
    </message>
    <message>
        <source>03 读保持寄存器</source>
        <translation>03 read holding registers</translation>
    </message>
    <message>
        <source>04 读输入寄存器</source>
        <translation>04 read input registers</translation>
    </message>
    <message>
        <source>功能码</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>起始地址</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>起始寄存器或线圈，十进制或 0x 开头的十六进制（0–65535）</source>
        <translation>The first register or coil, in decimal or in hexadecimal after 0x (0–65535)</translation>
    </message>
    <message>
        <source>数量</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>读取的寄存器或位的个数</source>
        <translation>How many registers or bits to read</translation>
    </message>
    <message>
        <source>数据类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>寄存器值的显示类型；32 位类型占两个寄存器</source>
        <translation>How register values are shown; a 32-bit type takes two registers</translation>
    </message>
    <message>
        <source>高字在前</source>
        <translation>High word first</translation>
    </message>
    <message>
        <source>低字在前</source>
        <translation>Low word first</translation>
    </message>
    <message>
        <source>字序</source>
        <translation>Word order</translation>
    </message>
    <message>
        <source>32 位值的两个寄存器中哪个在前</source>
        <translation>Which of a 32-bit value&apos;s two registers comes first</translation>
    </message>
    <message>
        <source>轮询间隔</source>
        <translation>Poll interval</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>读取一次</source>
        <translation>Read once</translation>
    </message>
    <message>
        <source>轮询</source>
        <translation>Poll</translation>
    </message>
    <message>
        <source>按间隔反复读取，直到停止</source>
        <translation>Read again at the interval until stopped</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>停止轮询</source>
        <translation>Stop polling</translation>
    </message>
    <message>
        <source>间隔</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>寄存器值</source>
        <translation>Register values</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>原始值</source>
        <translation>Raw</translation>
    </message>
    <message>
        <source>值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>换算值</source>
        <translation>Scaled</translation>
    </message>
    <message>
        <source>单位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>双击“值”一栏修改，确认后写入设备</source>
        <translation>Double-click a value to change it; it is written to the device once confirmed</translation>
    </message>
    <message>
        <source>读写结果</source>
        <translation>Read and write result</translation>
    </message>
    <message>
        <source>原始帧</source>
        <translation>Raw frame</translation>
    </message>
    <message>
        <source>十六进制字节，不含 CRC：01 03 00 00 00 02</source>
        <translation>Bytes in hexadecimal, without the CRC: 01 03 00 00 00 02</translation>
    </message>
    <message>
        <source>发送的帧</source>
        <translation>Frame sent</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>发送该帧，CRC 自动附加</source>
        <translation>Send the frame, its CRC appended</translation>
    </message>
    <message>
        <source>应答与判定</source>
        <translation>Reply and verdict</translation>
    </message>
    <message>
        <source>起始地址应为 0–65535，十进制或 0x 开头的十六进制</source>
        <translation>The start is 0–65535, in decimal or in hexadecimal after 0x</translation>
    </message>
    <message>
        <source>%1 类型的值占两个寄存器，数量应为偶数</source>
        <translation>A %1 value takes two registers: the count must be even</translation>
    </message>
    <message>
        <source>起始地址加数量超过了寄存器 65535</source>
        <translation>The start and the count go past register 65535</translation>
    </message>
    <message>
        <source>发送：%1（CRC %2）</source>
        <translation>Sends: %1 (CRC %2)</translation>
    </message>
    <message>
        <source>不是 2–254 个十六进制字节</source>
        <translation>Not 2–254 bytes in hexadecimal</translation>
    </message>
    <message>
        <source>线路正被其他工具占用，未发送</source>
        <translation>Another tool holds the line: not sent</translation>
    </message>
    <message>
        <source>未发送</source>
        <translation>Not sent</translation>
    </message>
    <message>
        <source>未发送：%1</source>
        <translation>Not sent: %1</translation>
    </message>
    <message>
        <source>，往返 %1 ms</source>
        <translation>, round trip %1 ms</translation>
    </message>
    <message>
        <source>读取：%1</source>
        <translation>Read: %1</translation>
    </message>
    <message>
        <source>写入：%1</source>
        <translation>Write: %1</translation>
    </message>
    <message>
        <source>应答：%1&#x3000;判定：%2</source>
        <translation>Reply: %1  Verdict: %2</translation>
    </message>
    <message>
        <source>无</source>
        <translation>none</translation>
    </message>
    <message>
        <source>“%1”不是 %2 类型的值，未写入</source>
        <translation>“%1” is no %2 value: nothing written</translation>
    </message>
    <message>
        <source>向站号 %1 的线圈 %2 写入 %3？</source>
        <translation>Write %3 to coil %2 of station %1?</translation>
    </message>
    <message>
        <source>向站号 %1 的寄存器 %2 写入 %3？</source>
        <translation>Write %3 to register %2 of station %1?</translation>
    </message>
    <message>
        <source>正在读取，未写入；请先停止轮询</source>
        <translation>A read is under way: nothing written; stop the poll first</translation>
    </message>
</context>
<context>
    <name>ui::ScanWindow</name>
    <message>
        <source>总线扫描</source>
        <translation>Bus scan</translation>
    </message>
    <message>
        <source>起始地址</source>
        <translation>First address</translation>
    </message>
    <message>
        <source>结束地址</source>
        <translation>Last address</translation>
    </message>
    <message>
        <source>至</source>
        <translation>to</translation>
    </message>
    <message>
        <source>扫描波特率 %1</source>
        <translation>Scan at %1 baud</translation>
    </message>
    <message>
        <source>以 %1 波特率扫描</source>
        <translation>Scan at %1 baud</translation>
    </message>
    <message>
        <source>每个地址的等待时间</source>
        <translation>Wait per address</translation>
    </message>
    <message>
        <source>每个地址等待应答的时间；自动：应答按该波特率在线路上所需的时间加 30 ms，至少 50 ms</source>
        <translation>How long to wait for a reply at each address; automatic: the time the reply takes on the line at that baud rate plus 30 ms, at least 50 ms</translation>
    </message>
    <message>
        <source>开始扫描</source>
        <translation>Start scan</translation>
    </message>
    <message>
        <source>向范围内每个地址发送测量查询，再发送读地址命令</source>
        <translation>Send a measurement query to every address of the range, then the address query</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>停止扫描；已找到的传感器保留</source>
        <translation>Stop the scan; the sensors found stay</translation>
    </message>
    <message>
        <source>扫描进度</source>
        <translation>Scan progress</translation>
    </message>
    <message>
        <source>读地址结果</source>
        <translation>Address query result</translation>
    </message>
    <message>
        <source>找到的传感器</source>
        <translation>Sensors found</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud</translation>
    </message>
    <message>
        <source>首次读数</source>
        <translation>First reading</translation>
    </message>
    <message>
        <source>往返</source>
        <translation>Round trip</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Remarks</translation>
    </message>
    <message>
        <source>地址范围</source>
        <translation>Addresses</translation>
    </message>
    <message>
        <source>每个地址等待</source>
        <translation>Wait per address</translation>
    </message>
    <message>
        <source>%1 波特率：地址 %2</source>
        <translation>%1 baud: address %2</translation>
    </message>
    <message>
        <source>%1 波特率：应答有误（%2），可能有多个传感器同时应答</source>
        <translation>%1 baud: faulty reply (%2); more than one sensor may have answered at once</translation>
    </message>
    <message>
        <source>自动（%1 ms）</source>
        <translation>automatic (%1 ms)</translation>
    </message>
    <message>
        <source>自动（%1–%2 ms）</source>
        <translation>automatic (%1–%2 ms)</translation>
    </message>
    <message>
        <source>起始地址大于结束地址，未扫描。</source>
        <translation>The first address is above the last; nothing scanned.</translation>
    </message>
    <message>
        <source>正在扫描…</source>
        <translation>Scanning…</translation>
    </message>
    <message>
        <source>扫描前已停止循环查询，扫描结束后自动继续。</source>
        <translation>Polling was stopped for the scan and resumes when it ends.</translation>
    </message>
    <message>
        <source>读地址：</source>
        <translation>Address query: </translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>no reply</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>扫描已停止，</source>
        <translation>Scan stopped; </translation>
    </message>
    <message>
        <source>找到 %1 个传感器。</source>
        <translation>%1 sensor(s) found.</translation>
    </message>
    <message>
        <source>应答有误（校验错或混杂），可能有两个传感器共用此地址</source>
        <translation>faulty reply (CRC error or garbled); two sensors may share this address</translation>
    </message>
    <message>
        <source>由读地址找到</source>
        <translation>found by the address query</translation>
    </message>
    <message>
        <source>未发送</source>
        <translation>not sent</translation>
    </message>
    <message>
        <source>%1 波特率：未发送</source>
        <translation>%1 baud: not sent</translation>
    </message>
    <message>
        <source>扫描未完成：串口已断开（%1），最后尝试的地址 %2（%3 波特率）。</source>
        <translation>Scan incomplete: port lost (%1); last address tried %2 (%3 baud). </translation>
    </message>
    <message>
        <source>扫描未完成：串口已断开（%1），未尝试任何地址。</source>
        <translation>Scan incomplete: port lost (%1); no address tried. </translation>
    </message>
    <message>
        <source>丢弃无关字节 %1 个。</source>
        <translation> %1 stray byte(s) dropped.</translation>
    </message>
    <message>
        <source>应答迟到（%1 ms）</source>
        <translation>late reply (%1 ms)</translation>
    </message>
    <message>
        <source>应答迟到</source>
        <translation>late reply</translation>
    </message>
    <message>
        <source>另存为 CSV</source>
        <translation>Save as CSV</translation>
    </message>
    <message>
        <source>把找到的传感器保存为 CSV 文件</source>
        <translation>Save the sensors found as a CSV file</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>调试记录或地址验证正在进行，结束后再扫描。</source>
        <translation>A commissioning record or an address check is running; scan when it has ended.</translation>
    </message>
    <message>
        <source>加入轮询</source>
        <translation>Add to bus poll</translation>
    </message>
    <message>
        <source>把所选的传感器（未选时全部）加入总线轮询的站点列表</source>
        <translation>Add the selected sensors (all when none is selected) to the bus poll&apos;s station list</translation>
    </message>
</context>
<context>
    <name>ui::Strip</name>
    <message>
        <source>通信统计：正常应答与各类故障的次数，往返时间中位数/95%</source>
        <translation>Exchange counts: replies that were ok and each kind of fault, round trip median/95%</translation>
    </message>
    <message>
        <source>最近一次通信的判定</source>
        <translation>Verdict of the last exchange</translation>
    </message>
    <message>
        <source>串口状态</source>
        <translation>Serial port state</translation>
    </message>
    <message>
        <source>数据记录：文件与行数</source>
        <translation>Recording: file and rows</translation>
    </message>
    <message>
        <source>MQTT 代理的连接状态与排队的读数</source>
        <translation>MQTT broker connection and queued readings</translation>
    </message>
    <message>
        <source>地址修改的验证结果</source>
        <translation>Result of the address change check</translation>
    </message>
</context>
<context>
    <name>ui::TrafficModel</name>
    <message>
        <source>发</source>
        <translation>TX</translation>
    </message>
    <message>
        <source>收</source>
        <translation>RX</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Dir</translation>
    </message>
    <message>
        <source>字节</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>判定</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>往返 (ms)</source>
        <translation>RTT (ms)</translation>
    </message>
</context>
<context>
    <name>ui::TrafficWindow</name>
    <message>
        <source>通信监视</source>
        <translation>Traffic</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>暂停显示新帧（其间的帧保留），再按继续</source>
        <translation>Stop showing new frames (they are kept meanwhile); press again to go on</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>清除表中所有行</source>
        <translation>Remove every row of the table</translation>
    </message>
    <message>
        <source>只看失败</source>
        <translation>Failures only</translation>
    </message>
    <message>
        <source>只显示失败的应答与超时，以及它们的请求</source>
        <translation>Show only failed replies and time-outs, with their requests</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>把选中的行以制表符分隔复制到剪贴板 (Ctrl+C)</source>
        <translation>Copy the selected rows to the clipboard, tab-separated (Ctrl+C)</translation>
    </message>
    <message>
        <source>另存为文本…</source>
        <translation>Save as text…</translation>
    </message>
    <message>
        <source>把显示的行按通信记录文件的格式保存</source>
        <translation>Save the rows shown in the format of the traffic log</translation>
    </message>
    <message>
        <source>写入通信记录文件</source>
        <translation>Traffic log</translation>
    </message>
    <message>
        <source>每一帧发生时追加写入所选文件，再按一次停止</source>
        <translation>Append each frame to the chosen file as it happens; press again to stop</translation>
    </message>
    <message>
        <source>应答超时</source>
        <translation>Reply timeout</translation>
    </message>
    <message>
        <source>等待应答的时间；无论设多少，至少等到应答按当前波特率在线路上传完</source>
        <translation>How long to wait for a reply; whatever the setting, at least as long as the reply takes on the line at the present baud rate</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>已丢弃最早的 %1 行（最多保留 %2 行）</source>
        <translation>Dropped the oldest %1 rows (at most %2 rows are kept)</translation>
    </message>
    <message>
        <source>另存为文本</source>
        <translation>Save as text</translation>
    </message>
    <message>
        <source>通信监视.txt</source>
        <translation>traffic.txt</translation>
    </message>
    <message>
        <source>文本文件 (*.txt *.log)</source>
        <translation>Text files (*.txt *.log)</translation>
    </message>
    <message>
        <source>通信记录文件</source>
        <translation>Traffic log file</translation>
    </message>
    <message>
        <source>通信记录 (*.log *.txt)</source>
        <translation>Traffic logs (*.log *.txt)</translation>
    </message>
    <message>
        <source>正在写入 %1，再按一次停止</source>
        <translation>Writing %1; press again to stop</translation>
    </message>
    <message>
        <source>站点</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>全部站点</source>
        <translation>All stations</translation>
    </message>
    <message>
        <source>监听上传</source>
        <translation>Listen to uploads</translation>
    </message>
    <message>
        <source>把没有请求时收到的帧当作主动上传解码，读数进入趋势、数据记录与 MQTT；选定一个站点时只取该站点的上传；不向线路发送任何内容</source>
        <translation>Decodes the frames received with no request outstanding as active uploads; the readings go to the trend, the recording and MQTT. With one station chosen, only its uploads are taken. Nothing is sent on the line</translation>
    </message>
    <message>
        <source>地址 %1</source>
        <translation>Address %1</translation>
    </message>
    <message>
        <source>只显示一个站点的请求与应答，监听上传时也只取它的上传；地址查询 FA 与广播只在“全部站点”中</source>
        <translation>Shows only one station&apos;s requests and replies; while listening, only its uploads are taken too. The address query FA and the broadcast show under “All stations” only</translation>
    </message>
</context>
<context>
    <name>ui::TrendWindow</name>
    <message>
        <source>照度</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>湿度</source>
        <translation>Humidity</translation>
    </message>
    <message>
        <source>风速</source>
        <translation>Wind</translation>
    </message>
    <message>
        <source>趋势</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>时间窗</source>
        <translation>Span</translation>
    </message>
    <message>
        <source>1 分钟</source>
        <translation>1 minute</translation>
    </message>
    <message>
        <source>10 分钟</source>
        <translation>10 minutes</translation>
    </message>
    <message>
        <source>1 小时</source>
        <translation>1 hour</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>导出图片</source>
        <translation>Export picture</translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>趋势图</source>
        <translation>Trend chart</translation>
    </message>
    <message>
        <source>回看</source>
        <translation>Look back</translation>
    </message>
    <message>
        <source>读数</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>无数据</source>
        <translation>no data</translation>
    </message>
    <message>
        <source>已导出 %1</source>
        <translation>Exported %1</translation>
    </message>
    <message>
        <source>无法写入 %1</source>
        <translation>Cannot write %1</translation>
    </message>
    <message>
        <source>趋势：四个通道随时间变化的曲线</source>
        <translation>Trend: the four channels over time</translation>
    </message>
    <message>
        <source>趋势窗口无法加载：%1</source>
        <translation>The trend window cannot be loaded: %1</translation>
    </message>
    <message>
        <source>无法写入 %1（%2）</source>
        <translation>Cannot write %1 (%2)</translation>
    </message>
    <message>
        <source>%1 至 %2</source>
        <translation>%1 to %2</translation>
    </message>
    <message>
        <source>地址 %1</source>
        <translation>Address %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>站点</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>显示全部站点或其中一个站点的曲线</source>
        <translation>Shows the lines of all stations or of one</translation>
    </message>
    <message>
        <source>全部站点</source>
        <translation>All stations</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
</context>
<context>
    <name>ui::Workbench</name>
    <message>
        <source>数据记录失败，记录已停止：%1</source>
        <translation>Recording failed and has stopped: %1</translation>
    </message>
    <message>
        <source>
已写入的 %1 行保留在文件中。</source>
        <translation>
The %1 rows written stay in the file.</translation>
    </message>
    <message>
        <source>
查询照常进行。</source>
        <translation>
Queries go on as before.</translation>
    </message>
    <message>
        <source>通信监视</source>
        <translation>Traffic</translation>
    </message>
    <message>
        <source>通信监视：每一帧的时间、字节、判定与往返时间</source>
        <translation>Traffic monitor: time, bytes, verdict and round trip of every frame</translation>
    </message>
    <message>
        <source>数据记录</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>数据记录：把每次查询写入 CSV 文件，再按一次停止</source>
        <translation>Recording: write every query to a CSV file; press again to stop</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>界面语言：中文、English 或自动（随系统语言），下次启动时生效</source>
        <translation>Interface language: 中文, English or automatic (the system&apos;s language); takes effect at the next start</translation>
    </message>
    <message>
        <source>
通信记录未启用，其余照常。</source>
        <translation>
The traffic log is off; everything else goes on.</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>记录 %1 · %2 行</source>
        <translation>Recording %1 · %2 rows</translation>
    </message>
    <message>
        <source>MQTT：把每次查询的读数发布到 MQTT 代理</source>
        <translation>MQTT: publish the reading of every query to an MQTT broker</translation>
    </message>
    <message>
        <source>正在验证地址 %1…</source>
        <translation>verifying address %1…</translation>
    </message>
    <message>
        <source>总线扫描</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>总线扫描：逐个地址、逐个波特率查找总线上的传感器</source>
        <translation>Bus scan: look for the sensors on the bus, address by address and rate by rate</translation>
    </message>
    <message>
        <source>调试记录</source>
        <translation>Commission</translation>
    </message>
    <message>
        <source>调试记录：读回当前地址传感器的参数与读数，保存为 JSON 与 PDF</source>
        <translation>Commissioning record: read back the parameters and a reading of the sensor at the present address, save as JSON and PDF</translation>
    </message>
    <message>
        <source>地址 %1 未验证</source>
        <translation>addr. %1 unverified</translation>
    </message>
    <message>
        <source>地址未更改</source>
        <translation>address not changed</translation>
    </message>
    <message>
        <source>记录 %1 行</source>
        <translation>Recording %1 rows</translation>
    </message>
    <message>
        <source>串口参数</source>
        <translation>Line settings</translation>
    </message>
    <message>
        <source>串口参数：校验位与停止位，保存在 sensortool.ini 中</source>
        <translation>Line settings: parity and stop bits, kept in sensortool.ini</translation>
    </message>
    <message>
        <source>串口不接受校验位 %1、停止位 %2，仍为 %3。</source>
        <translation>The port does not take parity %1 with %2 stop bit(s); it stays at %3.</translation>
    </message>
    <message>
        <source>总线轮询</source>
        <translation>Bus poll</translation>
    </message>
    <message>
        <source>总线轮询：按站点列表逐个查询，统计每个站点的应答</source>
        <translation>Bus poll: read the listed stations in turn and count each station&apos;s answers</translation>
    </message>
</context>
</TS>
